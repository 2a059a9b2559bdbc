// `run --stats` renders each frame it times (offscreen GL), or says it times the steps only
// when there is no GL, and sums the times up (median, mean, 95th percentile); and the render
// benchmark scene holds what it claims to.
#include "app/HeadlessRun.hpp"
#include "app/Summary.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;

const std::string kBench = SC_SOURCE_DIR "/bench/scenes";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StatsRuns : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sc_stats_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs the built executable under SDL_VIDEODRIVER=`driver`; returns its exit code and
    /// keeps its output in `out` and `err`.
    int Exe(const std::string& driver, const std::string& args) {
        std::string cmd = "SDL_VIDEODRIVER=" + driver + " '" + SC_APP_EXE + "' " + args + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        int status = std::system(cmd.c_str());
        out = ReadFile(dir / "out");
        err = ReadFile(dir / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string out, err;
};

const std::string kStress = "run --scenes '" + kBench + "' --scene 'Render Stress' --screen 540x960 --stats ";

TEST_F(StatsRuns, PrintsTheMedianOfRenderedFramesOrSaysItRenderedNone) {
    struct Case {
        std::string driver, args, expected;
    } cases[] = {
        // The timed frames are drawn at the --screen size by the GL backend.
        {"offscreen", "--frames 3", "median frame time (step + render, 540x960 offscreen GL on "},
        // Without an OpenGL video driver the run still times, labelled as steps only.
        {"dummy", "--frames 3", "median frame time (step only, no rendering): "},
        {"offscreen", "--frames 0", "median frame time: no frames run"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.driver + " " + c.args);
        ASSERT_EQ(Exe(c.driver, kStress + c.args), 0) << err;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        if (c.driver == "offscreen" && c.args == "--frames 3") {
            EXPECT_NE(out.find(" ms over 3 frames, "), std::string::npos) << out;
            EXPECT_NE(out.find(" frames per second; mean "), std::string::npos) << out;
            EXPECT_NE(out.find(", 95th percentile "), std::string::npos) << out;
        }
        if (c.driver == "dummy") {
            EXPECT_NE(err.find("--stats times the steps only"), std::string::npos) << err;
        }
    }
}

TEST_F(StatsRuns, AScreenshotStillComesOutOfATimedRun) {
    // The shot frame takes the screenshot's render in place of the timed one; both must happen.
    const fs::path shot = dir / "shot.png";
    ASSERT_EQ(
        Exe("offscreen", kStress + "--frames 4 --screenshot-frame 2 --screenshot '" + shot.string() + "'"), 0)
        << err;
    EXPECT_NE(out.find("median frame time (step + render, "), std::string::npos) << out;
    EXPECT_GT(fs::file_size(shot), 1000u);
    // With no GL a screenshot cannot be had, and that still fails the run.
    EXPECT_EQ(Exe("dummy", kStress + "--frames 4 --screenshot '" + shot.string() + "'"), 1);
}

// The figures a heavy tail shows in: a mean above the median, and the 95th percentile the
// time that 95 frames in a hundred stay within.
TEST(FrameTimeFigures, MeanMedianAndPercentileOfATailedRun) {
    std::vector<double> ms(100, 3.0);
    for (int i = 0; i < 10; ++i)
        ms[static_cast<std::size_t>(i * 10)] = 30.0; // one frame in ten is slow
    ms[55] = 90.0;
    const FrameTimes t = SummariseFrameTimes(ms);
    EXPECT_EQ(t.count, 100u);
    EXPECT_DOUBLE_EQ(t.median, 3.0);
    EXPECT_DOUBLE_EQ(t.mean, (89 * 3.0 + 10 * 30.0 + 90.0) / 100);
    EXPECT_DOUBLE_EQ(t.p95, 30.0);
    EXPECT_DOUBLE_EQ(t.slowest, 90.0);
    EXPECT_EQ(SummariseFrameTimes({}).count, 0u);
    EXPECT_DOUBLE_EQ(SummariseFrameTimes({7.0}).p95, 7.0);
    EXPECT_EQ(DescribeFrameTimes(t),
              "3.000 ms over 100 frames, 333.3 frames per second; mean 6.570 ms (152.2 frames per second), "
              "95th percentile 30.000 ms, slowest 90.000 ms");
}

TEST(RenderStressScene, IsValidAndHoldsTheCountsItIsMeantFor) {
    std::ostringstream out, err;
    EXPECT_EQ(CheckScenes({kBench + "/render_stress.json"}, kBench, out, err), 0) << err.str();

    RunOptions o;
    o.scenesDir = kBench;
    o.scene = "Render Stress";
    o.frames = 0;
    o.reportFile = "-";
    out.str("");
    ASSERT_EQ(RunHeadless(o, out, err), 0) << err.str();
    nlohmann::json report = nlohmann::json::parse(out.str());
    std::map<std::string, int> counts;
    int groundTiles = 0, labelledCubes = 0;
    std::map<std::string, int> labelsOf; // cube object path -> labels on it
    for (auto& obj : report["objects"]) {
        const std::string path = obj["path"];
        for (auto& c : obj["components"]) {
            const std::string type = c["type"];
            ++counts[type];
            if (type == "MeshRenderer" && path.rfind("Ground ", 0) == 0) ++groundTiles;
            if (type == "Label") {
                auto cut = path.rfind('/');
                ++labelsOf[path.substr(0, cut)];
                EXPECT_EQ(c["fields"]["text"], path.substr(5, path.find('/') - 5)) << path;
            }
        }
    }
    for (auto& [cube, labels] : labelsOf)
        if (labels == 5) ++labelledCubes;
    EXPECT_EQ(groundTiles, 400);
    EXPECT_EQ(labelledCubes, 30);
    EXPECT_EQ(counts["MeshRenderer"], 400 + 30);
    EXPECT_EQ(counts["SpriteRenderer"], 200);
    EXPECT_EQ(counts["Label"], 30 * 5);
    EXPECT_EQ(counts["Camera"], 1);
}

} // namespace
} // namespace sc
