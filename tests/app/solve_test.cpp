// `slingcube solve`: it finds the fewest throws that win a level, writes them as a script that
// a headless run plays to the win, finds the same script for any number of processes, keeps
// to throws without a bounce when asked, and refuses what it cannot solve.
//
// The levels are small ones of tests/app/data/solve/, beside the game's loader and templates.
#include "app/HeadlessRun.hpp"
#include "app/InputScript.hpp"
#include "app/Solve.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;

class Solving : public testing::Test {
protected:
    void SetUp() override {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("sc_solve_" + std::to_string(::getpid()) + "_" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& f : fs::directory_iterator(SC_SOURCE_DIR "/tests/app/data/solve"))
            fs::copy(f.path(), dir / f.path().filename());
        fs::copy(SC_SOURCE_DIR "/scenes/loader.json", dir / "loader.json");
        fs::copy(SC_SOURCE_DIR "/scenes/templates", dir / "templates", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }

    SolveOptions Level(const std::string& name, int maxThrows = 2) {
        SolveOptions o;
        o.scenesDir = dir.string();
        o.scene = name;
        o.maxThrows = maxThrows;
        o.jobs = 4;
        o.outFile = (dir / "script.json").string();
        return o;
    }
    int Solve(const SolveOptions& o) {
        out.str("");
        err.str("");
        return RunSolve(o, out, err);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Plays the script in `level` (build index `index`) as `slingcube run` does: the stored
    /// level it ends with ("Stored values: level = N"; the results kept beside it are left out).
    std::string Play(const std::string& level, int index) {
        std::ofstream(dir / "prefs.json") << "{\"level\": " << index << "}";
        RunOptions r;
        r.scenesDir = dir.string();
        r.scene = level;
        r.prefsFile = (dir / "prefs.json").string();
        r.inputFile = (dir / "script.json").string();
        r.frames = 600;
        std::stringstream o, e;
        EXPECT_EQ(RunHeadless(r, o, e), 0) << e.str();
        const std::string text = o.str();
        const auto at = text.find("Stored values: level = ");
        if (at == std::string::npos) return text;
        const auto end = text.find_first_of(" \n", at + std::string("Stored values: level = ").size());
        return text.substr(at, end - at);
    }

    fs::path dir;
    std::stringstream out, err;
};

TEST_F(Solving, FindsTheFewestThrowsAndItsScriptPlaysToTheWinOnTheScreen) {
    struct Case {
        const char* level;
        int index, par;
    };
    for (const Case c : {Case{"One Throw", 1, 1}, Case{"Two Throws", 2, 2}}) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(Solve(Level(c.level)), 0) << err.str();
        EXPECT_NE(out.str().find(std::string(c.level) + ": par " + std::to_string(c.par) + ", openness "),
                  std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("throw 1: "), std::string::npos) << "progress lines";
        const auto script = ReadInputScript((dir / "script.json").string());
        int presses = 0;
        for (const ScriptedInput& e : script) {
            presses += e.event.type == InputEvent::Type::PointerPress;
            // Every point a finger can touch: on the 1080 x 1920 screen, clear of its edges
            // and below the HUD band across its top.
            EXPECT_GT(e.event.position.x, 0.05f * 1080);
            EXPECT_LT(e.event.position.x, 0.95f * 1080);
            EXPECT_GT(e.event.position.y, 0.05f * 1920);
            EXPECT_LT(e.event.position.y, 0.85f * 1920);
        }
        EXPECT_EQ(presses, c.par);
        EXPECT_EQ(Play(c.level, c.index), "Stored values: level = " + std::to_string(c.index + 1));
    }
}

TEST_F(Solving, FindsTheSameScriptForAnyNumberOfProcesses) {
    SolveOptions o = Level("One Throw");
    o.jobs = 1;
    ASSERT_EQ(Solve(o), 0) << err.str();
    const std::string alone = Read(dir / "script.json");
    o.jobs = 5;
    ASSERT_EQ(Solve(o), 0) << err.str();
    EXPECT_EQ(Read(dir / "script.json"), alone);
    EXPECT_NE(out.str().find("5 processes"), std::string::npos) << out.str();
}

TEST_F(Solving, KeepsToThrowsWithoutABounceWhenAsked) {
    // The cube of Bank Shot lies around a corner: the throw must glance off the wall there.
    ASSERT_EQ(Solve(Level("Bank Shot")), 0) << err.str();
    EXPECT_NE(out.str().find(", bounces"), std::string::npos) << out.str();
    EXPECT_EQ(Play("Bank Shot", 3), "Stored values: level = 4");

    fs::remove(dir / "script.json");
    SolveOptions o = Level("Bank Shot");
    o.noBounce = true;
    EXPECT_EQ(Solve(o), 1);
    EXPECT_NE(err.str().find("no win for 'Bank Shot' within 2 throws without a bounce"), std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(dir / "script.json"));
}

TEST_F(Solving, SaysSoWhenNoWinLiesWithinItsBudget) {
    EXPECT_EQ(Solve(Level("Two Throws", 1)), 1);
    EXPECT_NE(err.str().find("no win for 'Two Throws' within 1 throw ("), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("openness "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "script.json"));
}

TEST_F(Solving, RefusesWhatIsNotALevelItCanPlay) {
    struct Case {
        const char* scene;
        int maxThrows;
        const char* says;
    };
    const Case cases[] = {
        {"Loader", 2, "'Loader' is not a level: it has no LevelSystem"},
        {"No Player", 2, "'No Player' has no player: no active Player behaviour to throw with"},
        {"Unlisted", 2,
         "'Unlisted' cannot be won from the build list: its LevelSystem on 'Level System' has 1 entry in "
         "'levels', none for stored level 5"},
        {"Level 99", 2, "no scene named 'Level 99' in the build list"},
        {"One Throw", 0, "--max-throws must be 1 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(Solve(Level(c.scene, c.maxThrows)), 2);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(dir / "script.json"));
    }
    // A level is found by the file of its build entry too.
    SolveOptions byFile = Level((dir / "one_throw.json").string());
    EXPECT_EQ(Solve(byFile), 0) << err.str();
}

} // namespace
} // namespace sc
