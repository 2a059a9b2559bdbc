#include "platform/core/Prefs.hpp"

#include "platform/core/JsonRead.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

std::string Where(const std::string& path, std::size_t line) {
    return ShownText(path, 200) + (line ? ":" + std::to_string(line) : "");
}

/// The preference file on the system's file system.
class FileStorage final : public PrefStorage {
public:
    FileRead Read(const std::string& path, std::string& text) override {
        // Temporary files of writers that were killed mid-write are tidied where the store
        // starts, not at every write.
        RemoveStaleTemporaries(path);
        ReadOptions options;
        options.maxBytes = kMaxPrefFileBytes;
        FileRead r = ReadFileText(path, text, options);
        lastRead_[path] = {r.device, r.inode};
        return r;
    }

    bool Write(const std::string& path, const std::string& text, std::string& why) override {
        WriteOptions options;
        options.createFolders = true;
        if (!WriteFileAtomically(path, text, why, options)) return false;
        Persist();
        return true;
    }

    std::string KeepAside(const std::string& path, std::string& why, bool& changed) override {
        changed = false;
        fs::path file;
        if (!FollowLinks(path, file, why)) return {};
        // Another game may have written a whole new file since this one read the corrupt one:
        // that file is not the one to move.
        struct stat st;
        auto read = lastRead_.find(path);
        if (::stat(file.c_str(), &st) != 0 || read == lastRead_.end() ||
            read->second != Identity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}) {
            changed = true;
            why = "it changed while it was read";
            return {};
        }
        return MoveAside(file, why);
    }

private:
    /// Moves a corrupt file to the first free name of `file`.bad, `file`.bad.2, ... without ever
    /// replacing one, so that each recovery keeps its own copy.
    static std::string MoveAside(const fs::path& file, std::string& why) {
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
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
                return aside;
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

    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    std::map<std::string, Identity> lastRead_;
};

} // namespace

std::shared_ptr<PrefStorage> PrefStorage::Files() {
    return std::make_shared<FileStorage>();
}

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
        problem = {PrefProblem::Kind::Corrupt, error.line, error.reason};
        return false;
    }
    if (!doc.is_object()) {
        problem = {PrefProblem::Kind::Corrupt, 0,
                   "expected a JSON object of whole numbers, such as {\"level\": 2}"};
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
            problem = {PrefProblem::Kind::Corrupt, at == lines.members.end() ? 0 : at->second,
                       "the value of \"" + ShownText(key, 40) + "\" must be a 32-bit whole number, found " +
                           ShownJson(value, 40)};
            out.clear();
            return false;
        }
        out[key] = static_cast<int>(value.get<std::int64_t>());
    }
    return true;
}

namespace {

/// The problem a failed read gives, or false when the read succeeded.
bool ReadProblem(const FileRead& r, PrefProblem& problem) {
    switch (r.failure) {
    case ReadFailure::None:
        return false;
    case ReadFailure::Missing:
        problem = {PrefProblem::Kind::Missing, 0, r.why};
        return true;
    case ReadFailure::NotAFile:
        problem = {PrefProblem::Kind::NotAFile, 0, r.why};
        return true;
    case ReadFailure::Unreadable:
        problem = {PrefProblem::Kind::Unreadable, 0, r.why};
        return true;
    case ReadFailure::TooLarge:
        problem = {PrefProblem::Kind::Corrupt, 0, r.why + ", too large to be a preference file"};
        return true;
    }
    return true;
}

} // namespace

bool PrefFile::Load(const std::string& path, std::map<std::string, int>& out, PrefProblem& problem,
                    bool pipes) {
    out.clear();
    std::string text;
    ReadOptions options;
    options.maxBytes = kMaxPrefFileBytes;
    options.pipes = pipes;
    if (ReadProblem(ReadFileText(path, text, options), problem)) return false;
    return Parse(text, out, problem);
}

PrefStorage& PrefFile::storage() {
    if (!storage_) storage_ = PrefStorage::Files();
    return *storage_;
}

void PrefFile::Open(std::string path) {
    path_ = std::move(path);
    values_.clear();
    writeError_.clear();
    notStoredWhy_.clear();
    toldNotStored_ = false;
    const std::string shown = Where(path_, 0);
    // Another game may replace a corrupt file with a good one between the read and the move
    // aside: the new file is then read instead.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string text;
        const FileRead read = storage().Read(path_, text);
        PrefProblem problem;
        if (!ReadProblem(read, problem) && Parse(text, values_, problem)) return;
        switch (problem.kind) {
        case PrefProblem::Kind::Missing:
            return; // the first run: the first set makes it
        case PrefProblem::Kind::NotAFile:
            notStoredWhy_ = read.why;
            DevLog::Error("Preference file " + shown + " " + read.why +
                          "; it is left as it is and nothing will be stored");
            return;
        case PrefProblem::Kind::Unreadable:
            // What it holds is unknown, and perhaps a long way into the game: never replaced
            // by a fresh start.
            notStoredWhy_ = read.reason.empty() ? read.why : read.reason;
            DevLog::Error("Preference file " + shown + " " + read.why +
                          "; it is left as it is, and the game plays from defaults and stores nothing");
            return;
        case PrefProblem::Kind::Corrupt:
            break;
        }
        std::string why;
        bool changed = false;
        const std::string aside = storage().KeepAside(path_, why, changed);
        if (changed) continue;
        const std::string where = Where(path_, problem.line);
        if (aside.empty())
            DevLog::Error("Preference file " + where + ": " + problem.what +
                          "; it could not be kept aside (" + why +
                          ") and the next write replaces it; starting from defaults");
        else
            DevLog::Error("Preference file " + where + ": " + problem.what + "; kept aside as " +
                          ShownText(aside, 200) + ", starting from defaults");
        values_.clear();
        return;
    }
    values_.clear();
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
    if (!notStoredWhy_.empty()) {
        // Open said so already; the first set says once more that nothing reached the file.
        writeError_ = ShownText(path_, 200) + ": " + notStoredWhy_;
        if (!toldNotStored_) DevLog::Error("Could not write preference file " + writeError_);
        toldNotStored_ = true;
        return;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_)
        doc[k] = v;
    const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string why;
    if (!storage().Write(path_, text, why)) {
        Refused(why);
        return;
    }
    writeError_.clear();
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
