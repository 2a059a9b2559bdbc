// Independent headless runs side by side, in child processes forked from this one.
//
// The engine is single-threaded by design, and a run keeps its state in one process, so the
// way to use several cores for independent runs is several processes. Forking has a second
// gain: a child starts from this process's state as it stands, so a level played up to a
// point once can be tried from there many times without playing it again. Each child writes
// its result to a pipe and exits; the results come back in job order, whatever order the
// children finished in, so a caller that decides from them decides the same way for any
// number of processes. Desktop only (POSIX).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sc {

struct ForkResult {
    bool ok = false;    ///< The child exited with code 0.
    std::string bytes;  ///< What it wrote.
    std::string status; ///< How it ended when not ok ("killed by signal 11", "exit code 1").
};

/// Runs `job(i, fd)` for i = 0 .. count - 1, each in a child process forked from this one, at
/// most `parallel` at a time (at least 1). A job writes its result to `fd` (WriteAll) and
/// returns; the child then exits without running this process's exit handlers. Blocks until
/// every child has ended. Throws std::runtime_error when no pipe or process can be made.
std::vector<ForkResult> ForkEach(int count, int parallel, const std::function<void(int index, int fd)>& job);

/// Writes all of `bytes` to `fd`; false when the other end is gone.
bool WriteAll(int fd, const void* bytes, std::size_t size);

/// The number of processors this process may run on (at least 1).
int ProcessorCount();

} // namespace sc
