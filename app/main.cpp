// slingcube: the game's executable. The command line (CLI11, here only: it is slow to
// compile) picks a verb; the verbs live in sc_app.
//
//   slingcube play                     the game in a window
//   slingcube play --edit SCENE        the scene in a window with the inspector, held
//   slingcube run [options]            a headless run with scripted input and a report
//   slingcube demo                     a headless run of the first level with a scripted throw
//   slingcube soak [options]           random input through the loader and every level
//   slingcube solve SCENE [options]    finds winning throws for a level: its par and openness
//   slingcube scene check [FILES...]   validates scene and template files
//   slingcube scene components         lists the component types scene files can use
//   slingcube scene command FILE OBJECT-PATH COMPONENT "COMMAND"
//                                      runs a design-time command and saves the scene
#include "app/GameComponents.hpp"
#include "app/HeadlessRun.hpp"
#include "app/Solve.hpp"
#include "platform/core/Reflect.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

namespace {

/// "run, demo, play, soak and scene": the commands `app` lists, for error lines.
std::string CommandList(CLI::App& app) {
    const auto commands = app.get_subcommands([](CLI::App*) { return true; });
    std::string out;
    for (std::size_t i = 0; i < commands.size(); ++i)
        out += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i]->get_name();
    return out;
}

bool IsCommand(CLI::App& app, const std::string& word) {
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; }))
        if (c->get_name() == word) return true;
    return false;
}

// The first word of the command line that is neither a command nor the top-level --scenes
// option, described for an error line; "" when there is none.
std::string FirstUnknownWord(CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--scenes") {
            ++i; // its value
            continue;
        }
        if (word.rfind("--scenes=", 0) == 0 || word == "-h" || word == "--help") continue;
        if (IsCommand(app, word)) return "";
        if (!word.empty() && word[0] == '-') return "unknown option '" + word + "'";
        return "unknown command '" + word + "' (the commands are " + CommandList(app) + ")";
    }
    return "";
}

/// The innermost command the parse reached ("scene check"), or null when none was given.
CLI::App* InnermostCommand(CLI::App& app, std::string& path) {
    CLI::App* at = nullptr;
    for (CLI::App* level = &app;;) {
        const auto parsed = level->get_subcommands();
        if (parsed.empty()) return at;
        at = level = parsed.front();
        path += (path.empty() ? "" : " ") + at->get_name();
    }
}

/// "--frames" and "-h" for each option of `cmd` and of the commands above it (options such
/// as --scenes fall through to the command that owns them).
std::vector<std::string> FlagsOf(const CLI::App* cmd) {
    std::vector<std::string> flags;
    for (; cmd; cmd = cmd->get_parent())
        for (const CLI::Option* o : cmd->get_options()) {
            for (const std::string& n : o->get_lnames())
                flags.push_back("--" + n);
            for (const std::string& n : o->get_snames())
                flags.push_back("-" + n);
        }
    return flags;
}

// What went wrong on the command line of `cmd`, named by the command: the first word that
// looks like an option and is none of its own, with the nearest one ("did you mean
// --frames?"); "" when every word is an option it knows.
std::string UnknownFlagOf(const CLI::App* cmd, const std::string& path, int argc, char** argv) {
    const std::vector<std::string> flags = FlagsOf(cmd);
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // Values such as "-1" are a flag's business, not flags.
        if (word.size() < 2 || word[0] != '-' || word == "--" ||
            std::isdigit(static_cast<unsigned char>(word[1])))
            continue;
        word = word.substr(0, word.find('='));
        if (std::find(flags.begin(), flags.end(), word) != flags.end()) continue;
        std::string line = "slingcube " + path + ": unknown option '" + word + "'";
        if (const std::string near = sc::SuggestWord(word, flags); !near.empty())
            line += " (did you mean " + near + "?)";
        return line;
    }
    return "";
}

} // namespace

namespace {

int Main(int argc, char** argv) {
    using namespace sc;
    CLI::App app{"slingcube: throw the numbered cube"};
    app.fallthrough(); // --scenes may follow the verb
    app.require_subcommand(1);
    std::string scenesDir;
    app.add_option("--scenes", scenesDir,
                   "Folder with build.json (default: ./scenes, else the source tree's)");

    RunOptions run;
    std::string scene;
    int buildIndex = 0;
    int screenshotFrame = 0;
    auto* runCmd = app.add_subcommand("run", "Run headless with scripted input and write a report");
    auto* sceneOpt = runCmd->add_option("--scene", scene, "Scene name from the build list");
    auto* indexOpt = runCmd->add_option("--build-index", buildIndex, "Build index of the scene (default 0)");
    sceneOpt->excludes(indexOpt);
    runCmd->add_option("--frames", run.frames, "Frames to run (default 300)");
    runCmd->add_option("--dt", run.dt, "Seconds per frame (default 1/60)");
    // Seeds are taken as text and read strictly: the library's number conversion would take
    // "-1" as 2^64 - 1 and cut a seed past 64 bits without a word.
    std::string runSeed, demoSeed, playSeedText;
    auto* runSeedOpt =
        runCmd->add_option("--seed", runSeed, "Seed of the shared random generator (default 0)");
    runCmd->add_option("--input", run.inputFile, "JSON list of pointer and key events by frame");
    runCmd->add_option("--prefs", run.prefsFile, "JSON object of stored values to start from (not written)");
    runCmd->add_flag("--keep-prefs", run.keepPrefs,
                     "Write what the game stores back to the --prefs file, as a real session does");
    runCmd->add_option("--screen", run.screen, "Screen size WxH in pixels (default 1080x1920)");
    runCmd->add_option("--report", run.reportFile, "Write the run report here ('-': standard output)");
    runCmd->add_option("--screenshot", run.screenshotFile, "Render a frame offscreen into this PNG");
    auto* shotFrameOpt =
        runCmd->add_option("--screenshot-frame", screenshotFrame, "Frame to capture (default: the last)");
    runCmd->add_flag("--stats", run.stats,
                     "Render every frame offscreen at --screen; print the median frame time and FPS");

    DemoOptions demo;
    auto* demoCmd = app.add_subcommand("demo", "Headless run of the first level with a scripted throw");
    demoCmd->add_option("--frames", demo.frames, "Frames to run (default 900)");
    auto* demoSeedOpt =
        demoCmd->add_option("--seed", demoSeed, "Seed of the shared random generator (default 0)");

    PlayOptions play;
    std::string playScene;
    int playIndex = 0;
    auto* playCmd = app.add_subcommand("play", "Play in a window");
    auto* playSceneOpt = playCmd->add_option("--scene", playScene, "Scene name from the build list");
    auto* playIndexOpt =
        playCmd->add_option("--build-index", playIndex, "Build index of the scene (default 0)");
    playSceneOpt->excludes(playIndexOpt);
    std::string editScene;
    auto* playEditOpt = playCmd->add_option(
        "--edit", editScene,
        "Scene name from the build list, opened with the inspector showing and the game held");
    playEditOpt->excludes(playSceneOpt)->excludes(playIndexOpt);
    playCmd->add_flag("--inspector", play.inspector,
                      "Start with the inspector showing (F2 shows and hides it)");
    auto* playSeedOpt = playCmd->add_option("--seed", playSeedText, "Seed of the shared random generator");
    playCmd->add_option("--prefs", play.prefsFile, "Preference file (default: the user's)");
    playCmd->add_flag("--verbose", play.verbose, "Print the development log lines too (errors always print)");
    int playFrames = 0;
    auto* playFramesOpt = playCmd->add_option("--frames", playFrames, "Quit after this many frames");
    playCmd->add_flag("--stats", play.stats,
                      "On quitting, print the frame times (median, mean, 95th percentile)");

    SoakOptions soak;
    std::string soakSeed;
    auto* soakCmd = app.add_subcommand(
        "soak", "Random pointer and key input through the loader and every level; fails on any error line");
    soakCmd->add_option("--frames", soak.frames, "Frames to run (default 1000000)");
    auto* soakSeedOpt =
        soakCmd->add_option("--seed", soakSeed, "Seed of the input and the shared generator (default 1)");
    soakCmd->add_option("--frames-per-level", soak.framesPerLevel, "Frames in each level (default 3000)");

    SolveOptions solve;
    auto* solveCmd = app.add_subcommand(
        "solve",
        "Find winning throws for a level and write them as an input script; print its par and openness");
    solveCmd->add_option("scene", solve.scene, "Level name from the build list, or its file")->required();
    solveCmd->add_option("--max-throws", solve.maxThrows, "Longest script looked for (default 8)");
    solveCmd->add_option("--out", solve.outFile, "Write the script here (default: standard output)");
    solveCmd->add_option("--jobs", solve.jobs, "Processes side by side (default: one per processor)");
    solveCmd->add_option("--best", solve.bestFile, "Without a win, write the throws that came furthest here");
    solveCmd->add_flag("--no-bounce", solve.noBounce,
                       "Count a throw that touches anything above the ground as lost");
    solveCmd->add_flag("--quiet", solve.quiet, "No progress lines");

    auto* sceneCmd = app.add_subcommand("scene", "Scene-file tools");
    sceneCmd->require_subcommand(1);
    std::vector<std::string> files;
    auto* checkCmd =
        sceneCmd->add_subcommand("check", "Validate scene and template files (none: all of them)");
    checkCmd->add_option("files", files, "Files to check");
    auto* componentsCmd =
        sceneCmd->add_subcommand("components", "List the component types and their menu paths");
    SceneCommandOptions command;
    auto* commandCmd = sceneCmd->add_subcommand(
        "command", "Run a design-time command on a scene file in design mode and save the scene");
    commandCmd->add_option("file", command.file, "Scene file")->required();
    commandCmd->add_option("object", command.objectPath, "Path of the object, such as \"Ground/Piece 3\"")
        ->required();
    commandCmd->add_option("component", command.component, "Component type on it")->required();
    commandCmd->add_option("command", command.command, "The command's menu text, such as \"Definied\"")
        ->required();
    commandCmd->add_option("--max-frames", command.maxFrames,
                           "Design frames the command's routines may take (default 100000)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e); // --help
        std::string path;
        if (CLI::App* cmd = InnermostCommand(app, path)) {
            // A command was given: the fault is in its own words, and the line names it.
            const std::string unknown = UnknownFlagOf(cmd, path, argc, argv);
            std::cerr << (unknown.empty() ? "slingcube " + path + ": " + e.what() : unknown)
                      << "\nRun slingcube " << path << " --help for its options.\n";
            return 2;
        }
        // Without a command CLI11 only says that one is required; name what stood in its way.
        if (std::string unknown = FirstUnknownWord(app, argc, argv); !unknown.empty()) {
            std::cerr << "slingcube: " << unknown << "\nRun with --help for more information.\n";
            return 2;
        }
        app.exit(e); // the message with a usage hint
        return 2;
    }

    try {
        RegisterGameComponents(TypeRegistry::Instance());
    } catch (const std::logic_error& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }

    // A seed given is a decimal whole number that fits in 64 bits, and nothing else.
    auto seedOf = [](const char* verb, CLI::Option* opt, const std::string& text, std::uint64_t& seed) {
        if (!*opt || ParseSeed(text, seed)) return true;
        std::cerr << "slingcube " << verb << ": " << SeedProblem(text) << "\n";
        return false;
    };
    if (*runCmd) {
        if (!seedOf("run", runSeedOpt, runSeed, run.seed)) return 2;
        run.scenesDir = scenesDir;
        if (*sceneOpt) run.scene = scene;
        if (*indexOpt) run.buildIndex = buildIndex;
        if (*shotFrameOpt) run.screenshotFrame = screenshotFrame;
        return RunHeadless(run, std::cout, std::cerr);
    }
    if (*demoCmd) {
        if (!seedOf("demo", demoSeedOpt, demoSeed, demo.seed)) return 2;
        demo.scenesDir = scenesDir;
        return RunDemo(demo, std::cout, std::cerr);
    }
    if (*playCmd) {
        play.scenesDir = scenesDir;
        if (*playSceneOpt) play.scene = playScene;
        if (*playEditOpt) {
            play.scene = editScene;
            play.edit = true;
        }
        if (*playIndexOpt) play.buildIndex = playIndex;
        std::uint64_t playSeed = 0;
        if (!seedOf("play", playSeedOpt, playSeedText, playSeed)) return 2;
        if (*playSeedOpt) play.seed = playSeed;
        if (*playFramesOpt) play.frames = playFrames;
        return Play(play, std::cout, std::cerr);
    }
    if (*soakCmd) {
        if (!seedOf("soak", soakSeedOpt, soakSeed, soak.seed)) return 2;
        soak.scenesDir = scenesDir;
        return RunSoak(soak, std::cout, std::cerr);
    }
    if (*solveCmd) {
        solve.scenesDir = scenesDir;
        return RunSolve(solve, std::cout, std::cerr);
    }
    if (*checkCmd) return CheckScenes(files, scenesDir, std::cout, std::cerr);
    if (*componentsCmd) return ListComponents(std::cout);
    if (*commandCmd) {
        command.scenesDir = scenesDir;
        return RunSceneCommand(command, std::cout, std::cerr);
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Every verb reports what it refuses in its own words; anything that still escapes (a file
    // system or memory failure no verb foresaw) ends the program with its message and code 1,
    // never an abort.
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "slingcube: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "slingcube: an unknown error ended the program\n";
    }
    return 1;
}
