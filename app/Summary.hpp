// The short account of a run that `slingcube demo` (and `run` without --report) prints.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace sc {

class Runner;

/// Scene loads, log lines (the first ones, with a count of the rest), the active scene and
/// where the player cube (the first object tagged "Player") ended.
void PrintSummary(Runner& runner, int frames, double dt, std::uint64_t seed, std::ostream& out);

/// Frame times in milliseconds, summed up: the median alone hides a heavy tail.
struct FrameTimes {
    std::size_t count = 0;
    double mean = 0, median = 0, p95 = 0, slowest = 0;
};
FrameTimes SummariseFrameTimes(std::vector<double> ms);
/// "3.1 ms over 600 frames, 322.6 frames per second; mean 3.4 ms, 95th percentile 4.9 ms,
/// slowest 9.0 ms" (rates from the median; `rates` false leaves them out, for times too
/// short to make a rate of).
std::string DescribeFrameTimes(const FrameTimes& t, bool rates = true);

} // namespace sc
