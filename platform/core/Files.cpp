// Files in every state the disk can hold them (see Files.hpp).
#include "platform/core/Files.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sc {

namespace fs = std::filesystem;

namespace {

/// The most links one path may pass through, as the system allows.
constexpr int kMaxLinkHops = 40;

/// A temporary file older than this was left by a writer that died: a write takes milliseconds.
constexpr auto kStaleAfter = std::chrono::minutes(10);

std::string SystemReason(int error) {
    return std::strerror(error);
}

std::string KindWords(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    if (S_ISREG(mode)) return {};
    return "is not a file";
}

/// The name of this writer's next temporary file beside `target`: hidden, short enough for any
/// file name, and never one another writer (another process, or another write of this one)
/// uses at the same time.
fs::path TemporaryName(const fs::path& target) {
    static std::atomic<unsigned> next{0};
    const std::string name = target.filename().string().substr(0, 64);
    return target.parent_path() /
           ("." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".tmp");
}

/// Writes all of `text` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view text) {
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

std::string ByteSize(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string MissingReason(const fs::path& path) {
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::symlink) return "not found";
    fs::path end;
    std::string why;
    if (FollowLinks(path, end, why) && end != path)
        return "is a symbolic link that leads nowhere ('" + end.generic_string() + "' does not exist)";
    return "is a symbolic link that leads nowhere";
}

bool FollowLinks(const fs::path& path, fs::path& out, std::string& why) {
    fs::path at = path;
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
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
    why = SystemReason(ELOOP);
    return false;
}

std::string NotAFileReason(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return KindWords(st.st_mode);
}

FileRead ReadFileText(const fs::path& path, std::string& text, const ReadOptions& options) {
    text.clear();
    FileRead r;
    auto fail = [&](ReadFailure f, std::string why, int error = 0) {
        r.failure = f;
        r.why = std::move(why);
        if (error) r.reason = SystemReason(error);
        text.clear();
        return r;
    };
    if (path.empty()) return fail(ReadFailure::Missing, "not found");
    // Not blocking: a pipe with no writer must not hold the program at open().
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) return fail(ReadFailure::Missing, MissingReason(path), e);
        // A file where a folder of the path should be: nothing can be there either.
        if (e == ENOTDIR) return fail(ReadFailure::Missing, "cannot be reached: " + SystemReason(e), e);
        if (e == ELOOP) return fail(ReadFailure::Unreadable, "cannot be followed: " + SystemReason(e), e);
        if (e == ENXIO) return fail(ReadFailure::NotAFile, "is a socket, not a file", e);
        return fail(ReadFailure::Unreadable, "cannot be read: " + SystemReason(e), e);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        return fail(ReadFailure::Unreadable, "cannot be read: " + SystemReason(e), e);
    }
    r.device = std::uint64_t(st.st_dev);
    r.inode = std::uint64_t(st.st_ino);
    const bool pipe = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(pipe && options.pipes))
        return fail(ReadFailure::NotAFile, KindWords(st.st_mode));
    const std::string tooLarge = "is larger than " + ByteSize(options.maxBytes);
    if (!pipe && std::uintmax_t(st.st_size) > options.maxBytes) return fail(ReadFailure::TooLarge, tooLarge);
    // A pipe is read as its writer writes; a regular file never blocks.
    if (pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Read at most one byte past the limit: a file that grows while it is read, or a file of
    // the system that tells no size, costs nothing to refuse.
    text.resize(std::min<std::size_t>(options.maxBytes + 1, pipe ? 1 << 16 : std::size_t(st.st_size) + 1));
    std::size_t done = 0;
    for (;;) {
        if (done == text.size()) {
            if (done > options.maxBytes) break;
            text.resize(std::min(options.maxBytes + 1, std::max<std::size_t>(done * 2, 4096)));
        }
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            return fail(ReadFailure::Unreadable, "cannot be read: " + SystemReason(e), e);
        }
        if (n == 0) break;
        done += std::size_t(n);
    }
    if (done > options.maxBytes) return fail(ReadFailure::TooLarge, tooLarge);
    text.resize(done);
    return r;
}

bool WriteFileAtomically(const fs::path& path, std::string_view text, std::string& why,
                         const WriteOptions& options) {
    if (path.empty()) {
        why = SystemReason(ENOENT);
        return false;
    }
    // The temporary file goes beside the file the path leads to, so that the rename replaces
    // that file and not a link to it.
    fs::path target;
    if (!FollowLinks(path, target, why)) return false;
    if (!target.has_filename()) {
        why = "names a folder, not a file";
        return false;
    }
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        why = KindWords(old.st_mode);
        return false;
    }
    // The rename would replace a file this process may not write: the system's answer holds.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        why = SystemReason(errno);
        return false;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (options.createFolders && target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
    }
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = TemporaryName(target);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    exists ? 0600 : static_cast<mode_t>(options.newMode));
        if (fd < 0 && errno != EEXIST) break; // EEXIST: a leftover of a dead writer of this id
    }
    if (fd < 0) {
        why = SystemReason(errno);
        return false;
    }
    if (exists) {
        // The file keeps its mode, and its owner where this process may give it one.
        (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    int error = 0;
    auto step = [&](bool ok) {
        if (!ok && !error) error = errno; // the first failure is the one to tell
        return ok;
    };
    // Written, flushed to the disk, then renamed: a crash at any point leaves the old file or
    // the new one, never a part; a full disk shows at the write, the flush or the close.
    bool ok = step(WriteAll(fd, text));
    // A file system that cannot flush a file on request (EINVAL: some network and user-space
    // ones) still takes the rename; any other failure to flush is the disk's own.
    ok = ok && step(::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP);
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(::rename(tmp.c_str(), target.c_str()) == 0);
    if (!ok) {
        ::unlink(tmp.c_str());
        why = SystemReason(error ? error : EIO);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void RemoveStaleTemporaries(const fs::path& path) {
    fs::path target;
    std::string why;
    if (!FollowLinks(path, target, why)) return;
    const std::string prefix = "." + target.filename().string().substr(0, 64) + ".";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    const auto now = fs::file_time_type::clock::now();
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        std::error_code e2;
        if (fs::symlink_status(it->path(), e2).type() != fs::file_type::regular) continue;
        const auto written = fs::last_write_time(it->path(), e2);
        if (!e2 && now - written > kStaleAfter) fs::remove(it->path(), e2);
    }
}

} // namespace sc
