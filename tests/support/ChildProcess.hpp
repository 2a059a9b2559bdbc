// Running part of a test in a child process, for states of the disk that this process cannot
// make real by itself:
// - as another user: tests run as root here, and root reads and writes through every
//   permission, so a file without read permission or a read-only folder only shows to a user
//   without those rights (the child gives up root for "nobody" before the test's body runs);
// - on a small disk: a tmpfs of a few kilobytes mounted in a mount namespace of the child's
//   own (nothing outside the child sees it), where the machine allows that; otherwise a file
//   size limit stands in for it, and writes fail with "File too large".
// The body reports back in text: an empty string when all went as expected, else what did not.
#pragma once

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sc::test {

/// How a small disk was made for a body, so that it can expect the matching reason.
enum class SmallDisk { None, Tmpfs, SizeLimit };

struct ChildOptions {
    /// Give up root before the body (no effect when not running as root).
    bool otherUser = true;
    /// Mount a tmpfs of `diskBytes` on `diskAt` (an existing, empty folder) first; where no
    /// mount is allowed, the body runs under a file size limit of `limitBytes` instead.
    std::filesystem::path diskAt;
    std::size_t diskBytes = 16 << 10;
    std::size_t limitBytes = 4;
};

/// Runs `prepare` (as this user, on the small disk when asked) and then `body` in a child
/// process; returns what `body` returned, or why the child failed. `how` tells the body how a
/// small disk was made (SizeLimit: the body itself runs under a file size limit of
/// `limitBytes`, writes past it failing with EFBIG).
inline std::string InChild(const ChildOptions& options, const std::function<void()>& prepare,
                           const std::function<std::string(SmallDisk how)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        ::close(fds[0]);
        SmallDisk how = SmallDisk::None;
        if (!options.diskAt.empty()) {
            const std::string size = "size=" + std::to_string(options.diskBytes);
            if (::unshare(CLONE_NEWNS) == 0 &&
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount("tmpfs", options.diskAt.c_str(), "tmpfs", 0, size.c_str()) == 0) {
                ::chmod(options.diskAt.c_str(), 0777);
                how = SmallDisk::Tmpfs;
            } else {
                how = SmallDisk::SizeLimit;
            }
        }
        // Nothing may escape into the test program's own machinery, which the child shares.
        std::string said;
        try {
            prepare();
        } catch (const std::exception& e) {
            said = std::string("preparing: ") + e.what();
        }
        if (options.otherUser && ::geteuid() == 0) {
            const gid_t nogroup = 65534;
            const uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) {
                const char* why = "could not become another user";
                (void)!::write(fds[1], why, std::strlen(why));
                ::_exit(0);
            }
        }
        if (how == SmallDisk::SizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            const rlimit limit{options.limitBytes, options.limitBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (said.empty()) try {
                said = body(how);
            } catch (const std::exception& e) {
                said = std::string("the body threw: ") + e.what();
            } catch (...) {
                said = "the body threw";
            }
        std::size_t done = 0;
        while (done < said.size()) {
            const ssize_t n = ::write(fds[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buf, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) said += "\nthe child died of signal " + std::to_string(WTERMSIG(status));
    return said;
}

/// Collects what a body found wrong, one line each.
class Findings {
public:
    void Expect(bool ok, const std::string& what) {
        if (!ok) text_ += what + "\n";
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace sc::test
