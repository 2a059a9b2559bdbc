// `slingcube solve SCENE`: proves that a level can be won and says how hard it is.
//
// The solver plays the level headless exactly as `slingcube run --input` plays a script, and
// searches throws (direction and pull, coarse to fine) for a winning sequence of as few throws
// as it can find. Every throw it keeps was played in a real run of the level and still makes
// the same progress when its points move by a pixel and a half and it comes a few frames
// late, as a finger on a phone does. It writes the sequence as an input script and prints
// the level's par (the fewest throws found) and its openness (the share of the first throws
// sampled that make progress). Runs are independent, so they go side by side in processes of
// their own (ForkPool.hpp); the result is the same for any number of them.
#pragma once

#include <iosfwd>
#include <string>

namespace sc {

struct SolveOptions {
    std::string scenesDir; ///< Folder holding build.json; empty: FindScenesDir.
    /// A scene name from the build list, or the file of one of its entries.
    std::string scene;
    int maxThrows = 8;   ///< The budget: no script of more throws is looked for.
    std::string outFile; ///< The script; empty: standard output (and the rest to `err`).
    /// Without a win, the throws that came furthest are written here (a designer's look at
    /// where a level stops them); empty: not written.
    std::string bestFile;
    int jobs = 0; ///< Processes side by side; 0: one per processor.
    /// A throw that touches anything standing above the ground (a rail, a wall, a gate, a cube
    /// turned solid) counts as lost: shows whether a level can be won without a bounce.
    bool noBounce = false;
    bool quiet = false; ///< No progress lines.
};

/// Exit codes: 0 a win was found and written; 1 no win within the budget, or the script could
/// not be written; 2 bad arguments, or a scene that is not a level (no LevelSystem, no player).
int RunSolve(const SolveOptions& options, std::ostream& out, std::ostream& err);

} // namespace sc
