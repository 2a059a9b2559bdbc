// What a player has won, kept in the preference store beside the stored level: for each level
// (by build index) the fewest throws it was won in and the most stars it earned, and the
// furthest level reached. The stored level goes down when a won level is replayed and to 0 on
// a new game; "reached" never does, so the levels a player may choose stay open.
//
// Keys: "throws.N" and "stars.N" for build index N, "reached" for the furthest level.
// Stars: three for a win in par throws or fewer, two for up to two throws more, one otherwise.
// A level without a par (0) has nothing to measure against: every win earns three.
#pragma once

#include <optional>

namespace sc {

struct LevelResult {
    int throws = 0;
    int stars = 0;
};

namespace LevelResults {

/// Stars for a win in `throws` throws of a level whose par is `par` (1 to 3).
int StarsFor(int throws, int par);

/// The best result kept for build index `level`; nothing when it was never won.
std::optional<LevelResult> Best(int level);

/// Keeps a win of build index `level` in `throws` throws: the fewer throws and the more stars
/// of this win and the kept one. True when it beats the kept result (or none was kept).
bool Record(int level, int throws, int par);

/// The furthest level reached (a build index, at least 1): what "reached" holds, or the stored
/// level when that lies further inside the `levelCount` levels (a file from before results
/// were kept).
int Reached(int levelCount);

/// Notes that build index `level` was reached, when it lies further than what was.
void Reach(int level);

} // namespace LevelResults

} // namespace sc
