#include "platform/core/Prefs.hpp"

#include "platform/core/JsonRead.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace sc {

namespace fs = std::filesystem;

namespace {

/// In the browser build the files live in memory; the page copies its storage folder to the
/// browser's lasting storage (IndexedDB) when asked (web/pre.js). A no-op on the desktop.
void Persist() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.slingcubePersist) Module.slingcubePersist();
    });
#endif
}

/// The file `path` leads to through symbolic links (`path` itself when it is none, or when
/// nothing is there yet). False, with the reason, for a loop of links.
bool ResolveLinks(const fs::path& path, fs::path& out, std::string& why) {
    fs::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (fs::symlink_status(at, ec).type() != fs::file_type::symlink) {
            out = at;
            return true;
        }
        fs::path to = fs::read_symlink(at, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    why = std::strerror(ELOOP);
    return false;
}

/// Moves a corrupt file to the first free name of `file`.bad, `file`.bad.2, ... without ever
/// replacing one, so that each recovery keeps its own copy. The new name, or empty (with the
/// reason) when none could be used.
std::string KeepAside(const fs::path& file, std::string& why) {
    const std::string from = file.string();
    for (int n = 1; n < 1000; ++n) {
        std::string aside = from + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
#ifdef __EMSCRIPTEN__
        // The browser's file system belongs to this page alone: nothing can take the name
        // between the look and the rename.
        std::error_code ec;
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        if (std::rename(from.c_str(), aside.c_str()) == 0) {
            Persist();
            return aside;
        }
        break;
#else
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) break;
        // A file system without no-replace renames: a hard link fails on an existing name too.
        if (::link(from.c_str(), aside.c_str()) == 0) {
            ::unlink(from.c_str());
            return aside;
        }
        if (errno != EEXIST) break;
#endif
    }
    why = errno == EEXIST ? "every name up to " + from + ".bad.999 is taken" : std::strerror(errno);
    return {};
}

std::string Where(const std::string& path, std::size_t line) {
    return ShownText(path, 200) + (line ? ":" + std::to_string(line) : "");
}

/// Writes all of `text` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

} // namespace

std::string PrefFile::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "slingcube" / "prefs.json").string();
}

bool PrefFile::Parse(std::string_view text, std::map<std::string, int>& out, PrefProblem& problem) {
    out.clear();
    nlohmann::json doc;
    JsonReadError error;
    JsonTopLines lines;
    if (!ReadJson(text, doc, error, &lines)) {
        problem = {error.line, error.reason};
        return false;
    }
    if (!doc.is_object()) {
        problem = {0, "expected a JSON object of whole numbers, such as {\"level\": 2}"};
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        bool whole = value.is_number_integer();
        // An unsigned value is read as such: 18446744073709551615 is not -1.
        bool inRange = whole && (value.is_number_unsigned() ? value.get<std::uint64_t>() <= INT32_MAX
                                                            : value.get<std::int64_t>() >= INT32_MIN &&
                                                                  value.get<std::int64_t>() <= INT32_MAX);
        if (!inRange) {
            auto at = lines.members.find(key);
            problem = {at == lines.members.end() ? 0 : at->second,
                       "the value of \"" + ShownText(key, 40) + "\" must be a 32-bit whole number, found " +
                           ShownJson(value, 40)};
            out.clear();
            return false;
        }
        out[key] = static_cast<int>(value.get<std::int64_t>());
    }
    return true;
}

bool PrefFile::Load(const std::string& path, std::map<std::string, int>& out, PrefProblem& problem) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = {0, std::string("cannot be read: ") + std::strerror(errno)};
        return false;
    }
    // Read at most one byte past the limit: a huge file costs nothing to refuse.
    std::string text(kMaxPrefFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad()) {
        problem = {0, std::string("cannot be read: ") + std::strerror(errno)};
        return false;
    }
    text.resize(std::size_t(in.gcount()));
    if (text.size() > kMaxPrefFileBytes) {
        problem = {0, "is larger than " + std::to_string(kMaxPrefFileBytes >> 10) +
                          " KiB, too large to be a preference file"};
        return false;
    }
    return Parse(text, out, problem);
}

void PrefFile::Open(std::string path) {
    path_ = std::move(path);
    values_.clear();
    writeError_.clear();
    fs::path file;
    std::string why;
    if (!ResolveLinks(path_, file, why)) {
        DevLog::Error("Preference file " + Where(path_, 0) + " cannot be read: " + why +
                      "; starting from defaults");
        return;
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    if (!fs::is_regular_file(file, ec)) {
        // A device or a folder is nobody's preference file: never moved aside or replaced.
        DevLog::Error("Preference file " + Where(file.string(), 0) +
                      " is not a regular file; it is left as it is and nothing will be stored");
        return;
    }
    PrefProblem problem;
    if (Load(file.string(), values_, problem)) return;
    std::string shown = Where(file.string(), problem.line);
    std::string aside = KeepAside(file, why);
    if (aside.empty())
        DevLog::Error("Preference file " + shown + ": " + problem.what + "; it could not be kept aside (" +
                      why + ") and the next write replaces it; starting from defaults");
    else
        DevLog::Error("Preference file " + shown + ": " + problem.what + "; kept aside as " +
                      ShownText(aside, 200) + ", starting from defaults");
}

int PrefFile::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void PrefFile::SetInt(const std::string& key, int value) {
    values_[key] = value;
    Save();
}

void PrefFile::Clear() {
    values_.clear();
    Save();
}

void PrefFile::Save() {
    if (path_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_)
        doc[k] = v;
    const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // The temporary file goes beside the file the path leads to, so that the rename replaces
    // that file and not a link to it. Write it, flush it to disk, then rename it over the old
    // one: a crash at any point leaves either the old file or the new one, never a part.
    std::string why;
    auto failed = [&](const std::string& reason) {
        if (why.empty()) why = reason; // the first failure is the one to tell
        return false;
    };
    auto sysFailed = [&] { return failed(std::strerror(errno)); };
    fs::path target;
    if (!ResolveLinks(path_, target, why)) {
        Refused(why);
        return;
    }
    std::error_code ec;
    if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) {
        Refused("it is not a regular file");
        return;
    }
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string tmp = target.string() + ".tmp";
    ::unlink(tmp.c_str()); // a leftover of a crash, or anything else of that name
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Refused(std::strerror(errno));
        return;
    }
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) (void)::fchmod(fd, st.st_mode & 07777); // keep its mode
    bool ok = WriteAll(fd, text) || sysFailed();
    ok = ok && (::fsync(fd) == 0 || sysFailed());
    ok = (::close(fd) == 0 || sysFailed()) && ok;
    ok = ok && (std::rename(tmp.c_str(), target.c_str()) == 0 || sysFailed());
    if (!ok) {
        ::unlink(tmp.c_str());
        Refused(why);
        return;
    }
    // The rename itself reaches the disk with the folder.
    int dir = ::open(target.has_parent_path() ? target.parent_path().c_str() : ".", O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    writeError_.clear();
    Persist();
}

void PrefFile::Refused(const std::string& why) {
    writeError_ = ShownText(path_, 200) + ": " + why;
    DevLog::Error("Could not write preference file " + writeError_);
}

bool PrefStore::HasKey(const std::string& key) {
    return Runner::Current().prefs.HasKey(key);
}
int PrefStore::GetInt(const std::string& key, int fallback) {
    return Runner::Current().prefs.GetInt(key, fallback);
}
void PrefStore::SetInt(const std::string& key, int value) {
    Runner::Current().prefs.SetInt(key, value);
}

} // namespace sc
