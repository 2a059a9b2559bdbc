// The app's verbs that run the game: headless runs with scripted input and a report, the
// demo, and the window. main.cpp turns the command line into these option structs; every
// verb returns the process exit code: 0 done, 1 failed, 2 bad arguments or input files.
#pragma once

#include "app/InputScript.hpp"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

/// Bad arguments: the verb prints the message and exits with code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RunOptions {
    std::string scenesDir;            ///< Folder holding build.json; empty: FindScenesDir.
    std::optional<std::string> scene; ///< Scene name from the build list.
    std::optional<int> buildIndex;    ///< Or its index; neither: scene 0.
    int frames = 300;
    double dt = 1.0 / 60; ///< Seconds per frame, > 0.
    std::uint64_t seed = 0;
    std::string inputFile; ///< Scripted input (InputScript.hpp), or empty.
    std::string prefsFile; ///< Stored values to start from (read only), or empty.
    /// Write what the game stores back to prefsFile as it changes, as a real session does
    /// (a missing file then starts empty). Off by default so that a run repeats exactly.
    bool keepPrefs = false;
    std::string screen = "1080x1920";
    std::string reportFile;             ///< The run report; "-" for standard output; empty: a summary.
    std::string screenshotFile;         ///< PNG rendered offscreen, or empty.
    std::optional<int> screenshotFrame; ///< Frame to capture (0: right after loading); default the last.
    /// Render every frame offscreen at `screen` and print the median frame time (step and
    /// render, the GPU finished); without a GL context, of the steps alone, labelled so.
    bool stats = false;
};

/// `slingcube run`.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);
/// The same with the input already in hand (the demo's throw).
int RunScripted(const RunOptions& options, const std::vector<ScriptedInput>& input, const char* verb,
                std::ostream& out, std::ostream& err);

struct DemoOptions {
    std::string scenesDir;
    int frames = 900;
    std::uint64_t seed = 0;
};

/// `slingcube demo`: the first level from the loader, played by scenes/demo_input.json (won,
/// then on through the next-level button) or else one scripted throw, and a summary of what
/// happened (scene loads, log lines, stored values, where the player cube ended).
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);
/// The demo's throw: press, drag down and release near the middle of a 1080 x 1920 screen.
std::vector<ScriptedInput> DemoThrow();

struct SoakOptions {
    std::string scenesDir;
    std::uint64_t frames = 1000000;
    std::uint64_t seed = 1;
    /// Frames spent in each level before the soak goes on through the loader to the next.
    int framesPerLevel = 3000;
    /// Allowed growth of the heap in use from the end of the first round of levels on.
    double memoryGrowthMb = 4;
};

/// `slingcube soak`: random pointer and key input for `frames` frames, from the loader through
/// every level in turn. Prints the scene loads, the error lines, the time and the memory in
/// use; 1 when an error line was logged or the heap grew past the allowance.
int RunSoak(const SoakOptions& options, std::ostream& out, std::ostream& err);

struct PlayOptions {
    std::string scenesDir;
    std::optional<std::string> scene;
    std::optional<int> buildIndex;
    std::optional<std::uint64_t> seed; ///< Default: from the clock.
    std::string prefsFile;             ///< Default: PrefFile::DefaultPath().
    bool verbose = false;              ///< Print development log lines too (errors always print).
    std::optional<int> frames;         ///< Quit after this many frames (default: when closed).
    bool stats = false;                ///< Print the frame-time figures on quitting.
    bool inspector = false;            ///< Start with the inspector showing.
    bool edit = false;                 ///< Start with the inspector showing and the game held.
};

/// `slingcube play`: the game in a 540 x 960 resizable window until it is closed. Without a
/// display it fails at once (exit code 1) and says that `slingcube demo` plays headless. In the
/// browser build the window is the page's canvas and Play returns 0 as soon as the page drives
/// the frames (RunFrameLoop): `out` must outlive them.
int Play(const PlayOptions& options, std::ostream& out, std::ostream& err);

/// `slingcube scene check [FILES...]`: validates the files (none: the build list, its scenes
/// and every template). Prints one line per file; 1 when any has an error.
int CheckScenes(const std::vector<std::string>& files, const std::string& scenesDir, std::ostream& out,
                std::ostream& err);
/// `slingcube scene components`: the registered component types with their menu paths.
int ListComponents(std::ostream& out);

/// A seed as the command line gives it: a decimal whole number from 0 to 2^64 - 1 and nothing
/// else (no sign, no spaces, no other base). False, with `seed` unchanged, for anything else.
bool ParseSeed(std::string_view text, std::uint64_t& seed);
/// The message for a seed that ParseSeed refuses.
std::string SeedProblem(std::string_view text);
/// The word of `candidates` nearest to `word` (a mistyped option), as the scene files
/// suggest their names; empty when none is near.
std::string SuggestWord(const std::string& word, const std::vector<std::string>& candidates);

struct SceneCommandOptions {
    std::string scenesDir; ///< Empty: templates resolve beside the file.
    std::string file;
    std::string objectPath; ///< "Root/Child".
    std::string component;  ///< Type name.
    std::string command;    ///< Menu text.
    /// Design frames the command's routines may take before it is given up.
    int maxFrames = 100000;
};

/// `slingcube scene command FILE OBJECT-PATH COMPONENT "COMMAND"`: runs the design-time
/// command on the scene loaded in design mode, lets the routines it started finish, writes
/// the scene back and prints what changed. 2 for a bad file, path, component or command
/// (with what exists), 1 when the command failed or never ended (the file is left alone).
int RunSceneCommand(const SceneCommandOptions& options, std::ostream& out, std::ostream& err);

/// `dir` when given, else ./scenes when it holds build.json, else the source tree's scenes.
std::string FindScenesDir(const std::string& dir);

} // namespace sc
