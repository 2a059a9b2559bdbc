// The short account of a run that `slingcube demo` (and `run` without --report) prints.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace sc {

class Runner;

/// Scene loads, log lines (the first ones, with a count of the rest), the active scene and
/// where the player cube (the first object tagged "Player") ended.
void PrintSummary(Runner& runner, int frames, double dt, std::uint64_t seed, std::ostream& out);

} // namespace sc
