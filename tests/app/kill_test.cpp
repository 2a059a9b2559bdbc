// A run that stores the level over and over is killed at random moments: whatever moment the
// kill lands on (inside a write included), the preference file holds a whole, valid level.
#include "platform/core/Prefs.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// A scene whose whole screen is a button; each click reports the number that completes the
/// stored level, so every click stores the next level (up to `levels`).
std::string CounterScene(int levels) {
    std::string entries;
    for (int i = 0; i < levels; ++i)
        entries += std::string(i ? ", " : "") + "{\"lastCubValue\": 1}";
    return R"({"objects": [
  {"id": "panel", "name": "Panel", "active": false},
  {"id": "caption", "name": "Caption", "components": [{"type": "Label", "text": "Level "}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Button", "components": [{"type": "UiRect", "size": [1080, 1920]}, {"type": "Image"},
      {"type": "Button", "onClick": [
        {"target": {"ref": "level-system", "component": "LevelSystem"}, "method": "ChekengNewLevel", "arg": 1}]}]}]},
  {"id": "level-system", "name": "Level System", "components": [{"type": "LevelSystem", "levels": [)" +
           entries + R"(],
    "NextLevel": {"ref": "panel"}, "mylevel": {"ref": "caption", "component": "Label"}}]}
]})";
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KilledWhileStoring, ThePreferenceFileAlwaysHoldsAWholeValidLevel) {
    const fs::path dir = fs::temp_directory_path() / ("slingcube-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr int kClicks = 1000, kLevels = kClicks + 1, kKills = 50;
    std::ofstream(dir / "build.json") << R"({"scenes": [{"name": "Counter", "file": "counter.json"}]})";
    std::ofstream(dir / "counter.json") << CounterScene(kLevels);
    std::string input = "[";
    for (int i = 0; i < kClicks; ++i)
        input +=
            std::string(i ? ",\n" : "") + "{\"frame\": " + std::to_string(2 * i + 1) +
            ", \"pointer\": \"press\", \"x\": 540, \"y\": 960}, {\"frame\": " + std::to_string(2 * i + 2) +
            ", \"pointer\": \"release\"}";
    std::ofstream(dir / "input.json") << input << "]";
    const fs::path prefs = dir / "prefs.json";
    const std::string frames = std::to_string(2 * kClicks);

    const std::string kFresh = "{\"level\": 0}\n";
    std::mt19937 random(19);
    std::uniform_int_distribution<int> delayMs(0, 120);
    int stored = 0, finished = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        std::ofstream(prefs, std::ios::trunc) << kFresh;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(SC_APP_EXE, SC_APP_EXE, "--scenes", dir.c_str(), "run", "--scene", "Counter", "--frames",
                    frames.c_str(), "--input", (dir / "input.json").c_str(), "--prefs", prefs.c_str(),
                    "--keep-prefs", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Every other kill waits for the run's first store, so that many land among the
        // stores rather than in the start-up; the others land anywhere from the start.
        const auto started = std::chrono::steady_clock::now();
        if (k % 2 == 1)
            while (Read(prefs) == kFresh &&
                   std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the run failed on its own";
            ++finished;
        }

        std::map<std::string, int> values;
        sc::PrefProblem problem;
        const std::string text = Read(prefs);
        ASSERT_TRUE(sc::PrefFile::Parse(text, values, problem)) << problem.what << "\n" << text;
        ASSERT_EQ(values.size(), 1u) << text;
        ASSERT_TRUE(values.count("level")) << text;
        EXPECT_GE(values["level"], 0);
        EXPECT_LE(values["level"], kClicks);
        stored = std::max(stored, values["level"]);
        EXPECT_FALSE(fs::exists(dir / "prefs.json.bad")) << "no run ever found the file corrupt";
    }
    // Some kills must have come after the first stores, or the test proved nothing.
    EXPECT_GT(stored, 0);
    EXPECT_LT(finished, kKills);
    fs::remove_all(dir);
}

} // namespace
