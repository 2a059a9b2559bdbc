/*
 * Runs jobs in forked children and gathers what each writes through a pipe of its own. ForkEach
 * alternates between two steps on one list of running children: it forks until the limit is
 * reached or no job is left, then polls the read ends and takes what has arrived. End of file on a
 * pipe leads to waitpid, which settles that job's result and frees its slot for the next round.
 */
#include "app/ForkPool.hpp"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace sc {

bool WriteAll(int fd, const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    // A write may take only part of the bytes: if 4096 of 10000 go out, the loop carries on with
    // the remaining 5904. An interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int ProcessorCount() {
    cpu_set_t set;
    // The affinity mask comes first because it can be smaller than the machine: a process pinned
    // to 2 of 8 processors gets 2.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

struct Live {
    pid_t pid;
    int fd;
    int index;
};

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "ended with status " + std::to_string(status);
}

} // namespace

std::vector<ForkResult> ForkEach(int count, int parallel, const std::function<void(int, int)>& job) {
    // A negative count gives an empty result, and the loop below never starts.
    std::vector<ForkResult> results(static_cast<std::size_t>(count > 0 ? count : 0));
    if (parallel < 1) parallel = 1;
    // Whatever this process still holds in its output buffers would otherwise be copied into
    // every child; children leave by _exit, which drops them, but a job that prints flushes.
    std::fflush(nullptr);
    std::vector<Live> live;
    int next = 0;
    char chunk[4096];
    while (next < count || !live.empty()) {
        // With 5 jobs and a limit of 2, jobs 0 and 1 start together; if job 1 ends first, job 2
        // takes its place while job 0 still runs.
        while (next < count && static_cast<int>(live.size()) < parallel) {
            int fds[2];
            if (::pipe(fds) != 0) throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
            const pid_t pid = ::fork();
            if (pid < 0) {
                ::close(fds[0]);
                ::close(fds[1]);
                throw std::runtime_error(std::string("no process: ") + std::strerror(errno));
            }
            if (pid == 0) {
                ::close(fds[0]);
                // The fork also copied the read ends of the children still running. A copy left
                // open here would keep a sibling's pipe from counting as broken once the parent is
                // gone.
                for (const Live& l : live)
                    ::close(l.fd);
                int code = 0;
                try {
                    job(next, fds[1]);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "job %d: %s\n", next, e.what());
                    code = 3;
                } catch (...) {
                    code = 3;
                }
                ::close(fds[1]);
                ::_exit(code);
            }
            ::close(fds[1]);
            // The parent's write end had to be closed first: end of file arrives only when no
            // process holds one, and the next fork would copy it.
            live.push_back({pid, fds[0], next});
            ++next;
        }
        std::vector<pollfd> watch;
        watch.reserve(live.size());
        for (const Live& l : live)
            watch.push_back({l.fd, POLLIN, 0});
        if (::poll(watch.data(), watch.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        // Going backwards keeps `watch` and `live` in step: erasing entry w shifts only the
        // entries after it, which are already handled.
        for (std::size_t w = watch.size(); w-- > 0;) {
            if (!(watch[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Live& l = live[w];
            ForkResult& r = results[static_cast<std::size_t>(l.index)];
            // One read per ready pipe and round; whatever exceeds the chunk makes the next poll
            // return at once.
            const ssize_t n = ::read(l.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                r.bytes.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            // End of its output: the child is done or gone.
            ::close(l.fd);
            int status = 0;
            while (::waitpid(l.pid, &status, 0) < 0 && errno == EINTR) {
            }
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!r.ok) r.status = Describe(status);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(w));
        }
    }
    return results;
}

} // namespace sc
