// The app's verbs: headless runs repeat byte for byte, bad arguments and input files stop a
// run before it starts (exit code 2), and the executable's exit codes.
#include "app/HeadlessRun.hpp"
#include "platform/core/Runner.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Names the folder with the test's own small scene set. Its build list holds Start at index 0 and
// Drop at index 1, and the expected messages and build indices below rest on that order.
const std::string kData = SC_SOURCE_DIR "/tests/app/data/scenes";

// Gives each test a scratch folder and a pair of streams. Run() empties the streams before it
// starts, so what they hold afterwards belongs to the latest run alone; tests that call RunDemo or
// RunSoak directly append to them and have to clear them between two calls.
class AppRuns : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart.
        dir = fs::temp_directory_path() / ("sc_app_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Runs even after a failed ASSERT, since that only returns from the test body, so no scratch
    // folder stays behind.
    void TearDown() override { fs::remove_all(dir); }

    std::string File(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. A second call with the same name replaces the
        // text.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    static std::string Read(const fs::path& p) {
        // Binary mode leaves line ends untouched, so comparing two results compares the files'
        // bytes. A file that cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Runs and returns the exit code; output and errors land in `out` and `err`.
    int Run(const RunOptions& o) {
        out.str("");
        err.str("");
        return RunHeadless(o, out, err);
    }
    // Builds a valid run that each test then changes in a field or two. The 150 frames reappear in
    // expected texts, such as the range of --screenshot-frame and the note on unplayed events, so
    // a change here has to be made there too.
    RunOptions DropRun(const std::string& report) {
        RunOptions o;
        o.scenesDir = kData;
        o.scene = "Drop";
        o.frames = 150;
        o.seed = 7;
        o.reportFile = report;
        return o;
    }

    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(AppRuns, TheSameArgumentsGiveTheSameReport) {
    RunOptions a = DropRun((dir / "a.json").string());
    // Mixes pointer and key events in one script; the release carries no x and y and is still
    // accepted.
    a.inputFile = File("input.json", R"([{"frame": 3, "pointer": "press", "x": 10, "y": 20},
                                         {"frame": 4, "key": "Space", "action": "press"},
                                         {"frame": 9, "pointer": "release"}])");
    // The second run differs in nothing but the report's path, so a difference between the files
    // comes from the run itself. It also means that the path must not appear in the report.
    RunOptions b = a;
    b.reportFile = (dir / "b.json").string();
    ASSERT_EQ(Run(a), 0) << err.str();
    ASSERT_EQ(Run(b), 0) << err.str();
    std::string first = Read(a.reportFile);
    EXPECT_EQ(first, Read(b.reportFile));

    // Equal files alone would prove little, so the content is checked too. An empty report fails
    // here, because the parser throws on empty text.
    json r = json::parse(first);
    EXPECT_EQ(r["frames"], 150);
    // The scene was asked for by name, yet the report also gives its place in the build list, 1,
    // as Drop comes after Start.
    EXPECT_EQ(r["activeScene"], json({{"name", "Drop"}, {"buildIndex", 1}}));
    EXPECT_EQ(r["sceneLoads"], json::parse(R"([{"frame": 0, "name": "Drop", "buildIndex": 1}])"));
    // Looks objects up by path, so the checks do not depend on their order in the report.
    std::map<std::string, json> byPath;
    for (auto& o : r["objects"])
        byPath[o["path"]] = o;
    // This has to stop the test: operator[] would insert a null for a missing path, and reading a
    // double from that null throws.
    ASSERT_TRUE(byPath.count("Crate"));
    // Index 1 is the height. With the tolerance, anything from 0.45 to 0.55 counts as at rest.
    EXPECT_NEAR(byPath["Crate"]["position"][1].get<double>(), 0.5, 0.05)
        << "the crate comes to rest on the floor";
    EXPECT_EQ(byPath["Crate"]["components"][0]["type"], "Body");
    EXPECT_EQ(byPath["Crate"]["components"][0]["fields"]["mass"], 2);
    EXPECT_EQ(byPath["Flag"]["activeInTree"], true) << "the sensor's scene event ran";
    // Components are addressed by position, so the scene event must sit on the sensor's second
    // component; putting another one before it in the scene file breaks this check.
    EXPECT_EQ(byPath["Sensor"]["components"][1]["fields"]["onEnter"][0]["target"], "Flag");
}

TEST_F(AppRuns, TheGameScenesRepeatExactlyWithAThrow) {
    // The game's own scenes from the first level on, with the demo's throw: game behaviours,
    // physics, tweens and the shared random generator all have to repeat.
    RunOptions o;
    // Starts at the first level and so skips the loader scene at index 0. No scenes folder is set,
    // which selects the game's own scenes.
    o.buildIndex = 1;
    o.frames = 240;
    o.seed = 3;
    std::string input = "[";
    // Turns the demo's events into script text, so the throw passes through the input file reader
    // like a user's script.
    for (auto& e : DemoThrow()) {
        const char* kind = e.event.type == InputEvent::Type::PointerPress  ? "press"
                           : e.event.type == InputEvent::Type::PointerMove ? "move"
                                                                           : "release";
        // The text starts as "[" with length 1, so the first event gets no comma and each later
        // one does. Digits lost in to_string do not matter to the comparison, because both runs
        // read the same file.
        input += std::string(input.size() > 1 ? "," : "") + "{\"frame\": " + std::to_string(e.frame) +
                 ", \"pointer\": \"" + kind + "\", \"x\": " + std::to_string(e.event.position.x) +
                 ", \"y\": " + std::to_string(e.event.position.y) + "}";
    }
    o.inputFile = File("throw.json", input + "]");
    // Fixes the stored level, so both runs start from the same preferences.
    o.prefsFile = File("prefs.json", R"({"level": 1})");
    o.reportFile = (dir / "a.json").string();
    ASSERT_EQ(Run(o), 0) << err.str();
    o.reportFile = (dir / "b.json").string();
    ASSERT_EQ(Run(o), 0) << err.str();
    EXPECT_EQ(Read(dir / "a.json"), Read(dir / "b.json"));
}

TEST_F(AppRuns, PrefsFileSeedsTheStoreAndStaysAsItWas) {
    RunOptions o = DropRun((dir / "r.json").string());
    // Two frames are enough, as only the preferences are looked at.
    o.frames = 2;
    // The spacing, the final newline, the negative number and a second key make a rewritten file
    // easy to tell from an untouched one.
    const std::string text = "{\"level\": 3, \"other\": -4}\n";
    o.prefsFile = File("prefs.json", text);
    ASSERT_EQ(Run(o), 0) << err.str();
    // The report is compared as parsed values, where layout does not count; the file below is
    // compared byte for byte.
    EXPECT_EQ(json::parse(Read(o.reportFile))["prefs"], json::parse(text));
    EXPECT_EQ(Read(o.prefsFile), text);
}

TEST_F(AppRuns, BadArgumentsAndInputFilesStopBeforeTheRun) {
    // Each case spoils a valid run through `change`, and `message` is a part of the error text
    // that must appear.
    struct Case {
        const char* what;
        std::function<void(RunOptions&)> change;
        const char* message;
    };
    // The cases call this from inside `change`, so a bad file is written when its case runs and
    // not while the table is built.
    auto file = [this](const char* name, const char* text) { return File(name, text); };
    // A case has to break one rule at a time, or another message may win. That is why "index
    // outside" drops the scene name first: with both set, the complaint would be about giving
    // both. Frame 151 is the first one outside a run of 150.
    const Case cases[] = {
        {"unknown scene", [](RunOptions& o) { o.scene = "Nowhere"; },
         "no scene named 'Nowhere' in the build list (Start, Drop)"},
        {"a scene file path", [](RunOptions& o) { o.scene = "Drop.json"; }, "no scene named 'Drop.json'"},
        {"scene and index", [](RunOptions& o) { o.buildIndex = 1; },
         "give --scene or --build-index, not both"},
        {"index outside", [](RunOptions& o) { o.scene.reset(), o.buildIndex = 5; },
         "--build-index 5 is outside the build list (0 to 1)"},
        {"negative frames", [](RunOptions& o) { o.frames = -1; }, "--frames must be 0 or more"},
        {"zero dt", [](RunOptions& o) { o.dt = 0; }, "--dt must be a number of seconds above 0"},
        {"bad screen", [](RunOptions& o) { o.screen = "big"; }, "--screen must be WIDTHxHEIGHT"},
        {"empty screen", [](RunOptions& o) { o.screen = "0x100"; }, "--screen sizes run from 1"},
        {"no build list", [](RunOptions& o) { o.scenesDir = "/nonexistent"; }, "build list not found"},
        {"missing input", [](RunOptions& o) { o.inputFile = "/nonexistent/in.json"; }, "in.json: not found"},
        {"malformed input",
         [&](RunOptions& o) {
             // The message counts events from 0, so the second entry, which has neither a pointer
             // nor a key, is event 1; the 1 after the file name is the line.
             o.inputFile = file("in.json", R"([{"frame": 1, "pointer": "press"}, {"frame": 2}])");
         },
         "in.json:1: event 1: give either \"pointer\" or \"key\""},
        {"prefs not an object", [&](RunOptions& o) { o.prefsFile = file("p.json", "[1]"); },
         "p.json: expected a JSON object of whole numbers"},
        {"prefs not a number", [&](RunOptions& o) { o.prefsFile = file("q.json", R"({"level": "two"})"); },
         "q.json:1: the value of \"level\" must be a 32-bit whole number"},
        {"shot frame without shot", [](RunOptions& o) { o.screenshotFrame = 3; },
         "--screenshot-frame needs --screenshot"},
        {"shot frame outside", [](RunOptions& o) { o.screenshotFile = "x.png", o.screenshotFrame = 151; },
         "--screenshot-frame must lie from 0 to the number of frames (150)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options for each case keep one case's change out of the next.
        RunOptions o = DropRun((dir / "report.json").string());
        c.change(o);
        EXPECT_EQ(Run(o), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // All cases share this path, so a report left by one case would make the later ones fail
        // as well.
        EXPECT_FALSE(fs::exists(dir / "report.json")) << "nothing may run half-way";
    }
}

TEST_F(AppRuns, AScriptLongerThanTheRunPlaysItsFirstFramesAndSaysWhatWasLeft) {
    RunOptions o = DropRun((dir / "report.json").string());
    // Frame 150 still belongs to a run of 150 frames. That leaves the events at 151 and 400, which
    // gives the count 2 and the last frame 400 in the expected note.
    o.inputFile = File("long.json", R"([{"frame": 150, "key": "R", "action": "press"},
                                         {"frame": 151, "key": "R", "action": "release"},
                                         {"frame": 400, "pointer": "press", "x": 1, "y": 1}])");
    // Leftover events are worth a note but are no failure, so the exit code stays 0.
    ASSERT_EQ(Run(o), 0) << err.str();
    EXPECT_NE(
        err.str().find("2 input events after frame 150 left unplayed (the script goes on to frame 400)"),
        std::string::npos)
        << err.str();
    EXPECT_EQ(json::parse(Read(o.reportFile))["frames"], 150);
    // A script that ends within the run says nothing.
    o.inputFile = File("short.json", R"([{"frame": 150, "key": "R", "action": "press"}])");
    ASSERT_EQ(Run(o), 0) << err.str();
    // Works only because Run() empties the streams, or the note from the first run would still be
    // there.
    EXPECT_EQ(err.str(), "");
}

TEST_F(AppRuns, AStartSceneThatCannotLoadFailsTheRun) {
    // Sets up a scene folder of its own, with a build list that is valid and a single scene that
    // is not.
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": [{"name": "Bad", "file": "Bad.json"}]})";
    std::ofstream(dir / "scenes" / "Bad.json")
        << "{\"objects\": [\n{\"name\": \"A\", \"components\": [{\"type\": \"Nope\"}]}]}";
    RunOptions o;
    o.scenesDir = (dir / "scenes").string();
    o.reportFile = (dir / "report.json").string();
    // The arguments were fine and the scene failed while loading, so the code is 1 and not the 2
    // of a refused command line.
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(err.str().find("Bad.json:2: object 'A': unknown component type 'Nope'"), std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(o.reportFile));
}

TEST_F(AppRuns, AWriteThatFailsEndsTheRunWithThePathAndTheReason) {
    // A full disk under the report, a file where the preference file's folder should be.
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // A plain file used as a folder: opening a path below it fails with "Not a directory",
    // whatever rights the user running the test has.
    File("file", "");
    struct Case {
        const char* what;
        std::function<void(RunOptions&)> change;
        std::string message;
    } cases[] = {
        {"report", [](RunOptions& o) { o.reportFile = "/dev/full"; },
         "could not write the report /dev/full: No space left on device"},
        {"prefs",
         [&](RunOptions& o) {
             // The game's loader stores the first level on a fresh store.
             o.scenesDir.clear();
             // DropRun named a scene, and a name together with an index would be refused before
             // the run.
             o.scene.reset();
             o.buildIndex = 0;
             o.prefsFile = (dir / "file" / "prefs.json").string();
             // Makes the run write its preferences back at the end, which the failing path then
             // prevents.
             o.keepPrefs = true;
         },
         "could not write the preference file " + (dir / "file" / "prefs.json").string() +
             ": Not a directory"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o = DropRun((dir / "report.json").string());
        o.frames = 2;
        c.change(o);
        // These runs start and fail on writing, hence 1; code 2 stands for input refused
        // beforehand.
        EXPECT_EQ(Run(o), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

TEST_F(AppRuns, TheDemoThrowsAndSaysWhatHappened) {
    DemoOptions d;
    d.frames = 200;
    EXPECT_EQ(RunDemo(d, out, err), 0) << err.str();
    std::string text = out.str();
    EXPECT_NE(text.find("Scene loads:"), std::string::npos) << text;
    EXPECT_NE(text.find("Player cube: "), std::string::npos) << text;
}

TEST_F(AppRuns, TheWholeDemoWinsTheFirstLevelAndGoesOnToTheSecond) {
    // scenes/demo_input.json is level 1's winning throw script a frame later (the loader's
    // frame comes first), then the panel's button: it must follow the level's camera.
    DemoOptions d;
    // Uses the default options, so this covers what a plain `demo` does. A failure stops the test
    // here, since the text checked below would be incomplete.
    ASSERT_EQ(RunDemo(d, out, err), 0) << err.str();
    const std::string text = out.str();
    // Winning level 1 stores the next level, and the loader at index 0 makes a level's number
    // equal to its build index.
    EXPECT_NE(text.find("Stored values: level = 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Active scene: Level 2 (build index 2)"), std::string::npos) << text;
}

// The soak's memory line: a warm figure only once every level was loaded (and a plain word
// when not), and a peak that no figure of the run exceeds.
TEST_F(AppRuns, TheSoaksMemoryLineSaysWhenNotEveryLevelWasLoadedAndGivesATruePeak) {
    // Reads `out` at each call, so it serves both soaks. It cuts from the label to the end of the
    // line; without a line break the length is huge and substr stops at the end of the text. A
    // missing label gives an empty string.
    auto memoryLine = [&] {
        const std::string text = out.str();
        const std::size_t at = text.find("Heap in use:");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    SoakOptions few;
    // At 60 frames a level, 120 frames reach 2 of the 20 levels, and a soak that misses levels
    // returns 1.
    few.frames = 120;
    few.framesPerLevel = 60; // two levels of twenty
    EXPECT_EQ(RunSoak(few, out, err), 1);
    EXPECT_NE(memoryLine().find("not every level was loaded (2 of 20)"), std::string::npos) << memoryLine();
    EXPECT_EQ(memoryLine().find("once every level was loaded"), std::string::npos) << memoryLine();

    SoakOptions all = few;
    all.frames = 21 * 60; // the loader and every level
    // RunSoak appends, and memoryLine() takes the first match, so the short soak's line would be
    // read again without this.
    out.str("");
    ASSERT_EQ(RunSoak(all, out, err), 0) << out.str() << err.str();
    const std::string line = memoryLine();
    double first = 0, warm = 0, end = 0, most = 0, resident = 0, residentEnd = 0, peak = 0;
    // sscanf stops at the first word or number that does not fit and returns how many it
    // converted. Requiring all 7 matters, because figures left at 0 would pass the comparisons
    // below without having been read.
    ASSERT_EQ(
        std::sscanf(line.c_str(),
                    "Heap in use: %lf MB after the first load, %lf MB once every level was loaded, %lf MB "
                    "at the end, at most %lf MB after any frame; resident %lf MB after the first load, "
                    "%lf MB at the end, peak %lf MB",
                    &first, &warm, &end, &most, &resident, &residentEnd, &peak),
        7)
        << line;
    for (double heap : {first, warm, end})
        EXPECT_LE(heap, most) << line;
    for (double rss : {resident, residentEnd})
        EXPECT_LE(rss, peak + 0.05) << line; // the figures are rounded to a tenth
}

TEST(SceneChecks, TheGameScenesAreValid) {
    std::ostringstream out, err;
    EXPECT_EQ(CheckScenes({}, SC_SOURCE_DIR "/scenes", out, err), 0) << err.str();
}

TEST(SceneChecks, TheGameScenesSaveAndLoadBackTheSame) {
    // Declared before the scenes, so it outlives them: each scene is destroyed at the end of its
    // pass, the runner at the end of the test.
    Runner runner;
    BuildList list = BuildList::Read(SC_SOURCE_DIR "/scenes");
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list.FileOf(i).string());
        Scene loaded("loaded", -1);
        LoadSceneFile(list.FileOf(i), loaded, list.Options());
        // The first save is the yardstick, not the file on disk, so the layout of a scene file
        // does not matter.
        std::string saved = SaveSceneText(loaded);
        Scene again("again", -1);
        try {
            LoadSceneText(saved, "saved.json", again, list.Options());
        } catch (const SceneFileError& e) {
            // Reports the scene and goes on, so one failing scene does not hide the others.
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(SaveSceneText(again), saved);
        // Catches what equal texts cannot show. If saving dropped one of three root objects, both
        // texts would agree on the remaining two, but the counts would be 2 and 3.
        EXPECT_EQ(again.rootCount(), loaded.rootCount());
    }
}

TEST(SceneChecks, TheLevelsSaveBackMadeOfTheSameParts) {
    Runner runner;
    BuildList list = BuildList::Read(SC_SOURCE_DIR "/scenes");
    // Collects only the paths of the changed objects, not the values set there. The set makes
    // their order irrelevant, and an object without overrides gives an empty set.
    auto overridePaths = [](const nlohmann::json& o) {
        std::set<std::string> paths;
        if (auto it = o.find("overrides"); it != o.end())
            for (auto& [path, entry] : it->items())
                paths.insert(path);
        return paths;
    };
    // Every part a level places comes back as the same template, changed in the same objects.
    std::function<void(const nlohmann::json&, const nlohmann::json&)> same =
        [&](const nlohmann::json& file, const nlohmann::json& saved) {
            // Guards the indexing below. A failed ASSERT leaves only this call of the lambda, so
            // the comparison goes on with the objects around it.
            ASSERT_EQ(saved.size(), file.size());
            for (std::size_t k = 0; k < file.size(); ++k) {
                SCOPED_TRACE(file[k].dump().substr(0, 80));
                // An object made without a template counts as "", so turning a template's copy
                // into plain objects, or the reverse, shows as a difference.
                EXPECT_EQ(saved[k].value("template", ""), file[k].value("template", ""));
                EXPECT_EQ(overridePaths(saved[k]), overridePaths(file[k]));
                if (file[k].contains("children")) same(file[k]["children"], saved[k]["children"]);
            }
        };
    // Starts at 1 because entry 0 is the loader, not a level.
    for (int i = 1; i < list.size(); ++i) {
        SCOPED_TRACE(list.FileOf(i).string());
        std::ifstream in(list.FileOf(i));
        // Parses the file as written, where a part is still a template name with its overrides,
        // before loading turns it into objects.
        const nlohmann::json file = nlohmann::json::parse(in);
        Scene loaded("loaded", -1);
        LoadSceneFile(list.FileOf(i), loaded, list.Options());
        same(file["objects"], nlohmann::json::parse(SaveSceneText(loaded))["objects"]);
    }
}

/// Exit code of the built executable with `args` under the environment settings `env`;
/// its standard output and errors go to `out` and `err` when given.
int Exe(const std::string& args, const std::string& env = "", std::string* out = nullptr,
        std::string* err = nullptr) {
    // The name depends on the process alone, so calls within one process share these files and
    // must follow one another.
    const fs::path o = fs::temp_directory_path() / ("sc_exe_out_" + std::to_string(::getpid()));
    const fs::path e = fs::temp_directory_path() / ("sc_exe_err_" + std::to_string(::getpid()));
    // The settings go in front of the program as the shell expects, either as NAME=value or as an
    // `env -u NAME` command. The paths are quoted here; `args` goes in as it is, so a caller has
    // to quote paths of its own.
    std::string cmd = env + " '" + SC_APP_EXE + "' " + args + " >'" + o.string() + "' 2>'" + e.string() + "'";
    int status = std::system(cmd.c_str());
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    if (out) *out = read(o);
    if (err) *err = read(e);
    fs::remove(o);
    fs::remove(e);
    // system() returns a wait status, not the code: on Linux an exit with 2 arrives as 512 and is
    // unpacked here. An abnormal end gives -1, which equals no code the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, ExitCodes) {
    // Ends in a space so that further options can follow directly.
    const std::string data = "--scenes '" + kData + "' ";
    // The seeds probe the edges of an unsigned 64-bit number: 18446744073709551615 is the largest
    // and passes, one more is refused, and so are -1 and a written plus sign. A scene check on a
    // missing file gives 1, as the command line itself was well formed.
    struct Case {
        std::string args;
        int code;
    } cases[] = {
        {"run " + data + "--scene Start --frames 3 --report -", 0},
        {"run --frames three", 2},
        {"run " + data + "--scene Nowhere", 2},
        {"run " + data + "--scene Start --build-index 0", 2},
        {"run " + data + "--screen 10by10", 2},
        {"run " + data + "--scene Start --frames 1 --seed 18446744073709551615", 0},
        {"run " + data + "--scene Start --frames 1 --seed -1", 2},
        {"run " + data + "--scene Start --frames 1 --seed 18446744073709551616", 2},
        {"demo --frames 1 --seed +1", 2},
        {"frobnicate", 2},
        {"scene check " + data, 0},
        {"scene check '" + kData + "/../missing.json'", 1},
        {"scene components", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Exe(c.args), c.code);
    }
}

// Without a command, what stands in its place is named.
TEST(Executable, AnUnknownWordAtTheTopIsNamed) {
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--bogus play", "--bogus"},
        {"--scenes '" + kData + "' --bogus", "unknown option '--bogus'"},
        {"frobnicate",
         "unknown command 'frobnicate' (the commands are run, demo, play, soak, solve and scene)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        // Only the error stream is wanted, so the place for standard output stays null.
        EXPECT_EQ(Exe(c.args, "", nullptr, &err), 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The commands that --help lists, and the commands under them.
std::vector<std::string> ListedCommands(const std::string& prefix) {
    std::string out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a list.
    EXPECT_EQ(Exe(prefix + " --help", "", &out), 0);
    std::vector<std::string> commands;
    const std::size_t at = out.find("Subcommands:");
    // A command with none below it has no such heading, and an empty list is the right answer for
    // it.
    if (at == std::string::npos) return commands;
    std::istringstream lines(out.substr(at));
    std::string line;
    // Drops the heading itself.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        // The first word of a line is taken as a command and blank lines give none. The help
        // therefore has to keep each command on one line, with no other section after the list.
        if (words >> name) commands.push_back(name);
    }
    return commands;
}

TEST(Executable, EveryListedCommandTakesHelp) {
    std::vector<std::string> commands = ListedCommands("");
    // Keeps the test from passing on an empty list if the help's layout changes and nothing is
    // recognised.
    ASSERT_GE(commands.size(), 5u);
    // Walks a copy, because push_back may move the vector's storage and invalidate the loop's
    // iterators. Found entries are joined, as in "scene check"; their own subcommands are not
    // looked up.
    for (const std::string& c : std::vector<std::string>(commands))
        for (const std::string& sub : ListedCommands(c))
            commands.push_back(c + " " + sub);
    for (const std::string& c : commands) {
        SCOPED_TRACE(c);
        std::string out, err;
        EXPECT_EQ(Exe(c + " --help", "", &out, &err), 0) << err;
        EXPECT_NE(out.find("Usage:"), std::string::npos) << out;
    }
}

// A word a command does not know is named with the command and, when one is near, the flag
// that was meant.
TEST(Executable, AMistypedFlagIsNamedWithItsCommandAndTheNearestFlag) {
    // The messages are fragments, chosen for their ends. The one for --prefs-file runs up to the
    // line break, which proves that no suggestion follows. The line with both --seed -1 and
    // --scren must name the unknown option although the bad seed comes first.
    struct Case {
        std::string args, message;
    } cases[] = {
        {"run --frame 10", "slingcube run: unknown option '--frame' (did you mean --frames?)"},
        {"soak --frame 10", "slingcube soak: unknown option '--frame' (did you mean --frames?)"},
        {"demo --seeds 3", "slingcube demo: unknown option '--seeds' (did you mean --seed?)"},
        {"play --prefs-file x", "slingcube play: unknown option '--prefs-file'\n"},
        {"scene check --hlep", "slingcube scene check: unknown option '--hlep' (did you mean --help?)"},
        {"scene command --max-frame=3 a b c d",
         "slingcube scene command: unknown option '--max-frame' (did you mean --max-frames?)"},
        {"run --frames 3 --seed -1 --scren 10x10", "unknown option '--scren' (did you mean --screen?)"},
        {"run --frames", "slingcube run: --frames"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        EXPECT_EQ(Exe(c.args, "", nullptr, &err), 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// `play` without a display says so at once and fails, instead of running unseen; given a
// window (here a hidden one, asked for by name) it plays, and a missing audio device only
// costs the sound. Development lines stay off the terminal unless --verbose is given.
TEST(Executable, PlayNeedsADisplayAndNoSound) {
    std::string out, err;
    // Takes away the variables through which a display or a video driver would be found, so the
    // result is the same on a desktop and on a build machine.
    EXPECT_EQ(Exe("play", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", &out, &err), 1);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("slingcube demo"), std::string::npos) << err;

    const fs::path prefs =
        fs::temp_directory_path() / ("sc_play_prefs_" + std::to_string(::getpid()) + ".json");
    std::ofstream(prefs) << R"({"level": 2})";
    const std::string play = "play --frames 5 --prefs '" + prefs.string() + "'";
    // The offscreen driver opens a window nobody sees, and an audio driver name that does not
    // exist stands for a machine without sound.
    const std::string hidden = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver";
    ASSERT_EQ(Exe(play, hidden, &out, &err), 0) << err;
    EXPECT_NE(out.find("no sound"), std::string::npos) << out;
    // The stored level 2 above is what makes this line appear in the log, so its absence here and
    // its presence with --verbose test the switch itself.
    EXPECT_EQ(err.find("Level = 2"), std::string::npos) << "a development line reached the terminal: " << err;
    ASSERT_EQ(Exe(play + " --verbose", hidden, &out, &err), 0) << err;
    EXPECT_NE(err.find("Level = 2"), std::string::npos) << err;
    EXPECT_NE(err.find("sound: no audio device"), std::string::npos) << err;
    fs::remove(prefs);
}

// Writes every scene of the shipped build lists back as saving writes it, so that a design
// tool's next save of one changes only what it changed. Run it by hand after a change to how
// scenes are saved (--gtest_also_run_disabled_tests --gtest_filter='*SaveTheShippedScenes*'),
// and check that the levels' run reports stay byte for byte the same.
TEST(SceneChecks, DISABLED_SaveTheShippedScenesAgain) {
    Runner runner;
    for (const char* folder : {"/scenes", "/scenes/demos", "/scenes/demos/lines"}) {
        BuildList list = BuildList::Read(SC_SOURCE_DIR + std::string(folder));
        for (int i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(list.FileOf(i).string());
            Scene loaded("loaded", -1);
            LoadSceneFile(list.FileOf(i), loaded, list.Options());
            // Overwrites the very file just loaded, inside the source tree, which is why the test
            // stays out of normal runs.
            SaveSceneFile(loaded, list.FileOf(i));
            loaded.Unload();
        }
    }
}

} // namespace
} // namespace sc
