// A fixed hash of a recorded run: level 1 won by its solved throws, reported at four moments.
// The hash covers the world pose of every object that takes part in physics (a body or a
// collider), bit for bit, so any change that moves any body, in any frame up to the finish,
// shows here, across runs, builds and machines.
#include "app/HeadlessRun.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// When a change moves the bodies on purpose, this is the value to update (the failure says
/// what the run hashes to now). Level 1 solved afresh (make levels) with other throws moves
/// them too.
constexpr std::uint64_t kLevel1Hash = 0x73f9fb641adb44daull;

std::uint64_t Fnv1a(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool TakesPartInPhysics(const json& object) {
    for (auto& c : object["components"]) {
        const std::string type = c["type"];
        if (type == "Body" || type.find("Collider") != std::string::npos) return true;
    }
    return false;
}

TEST(Determinism, ARecordedLevelOneRunHashesToItsFixedValue) {
    const fs::path dir = fs::temp_directory_path() / ("slingcube-hash-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.json") << "{\"level\": 1}";
    std::uint64_t hash = 1469598103934665603ull;
    std::string first; // the canonical text of the first moment, shown on a mismatch
    const std::vector<ScriptedInput> throws =
        ReadInputScript(SC_SOURCE_DIR "/tests/levels/throws/level_01.json");
    for (int frames : {240, 480, 720, 900}) {
        RunOptions o;
        o.scene = "Level 1";
        o.frames = frames;
        o.prefsFile = (dir / "prefs.json").string();
        o.reportFile = "-";
        std::vector<ScriptedInput> input; // the throws up to this moment
        for (auto& e : throws)
            if (e.frame <= std::uint64_t(frames)) input.push_back(e);
        std::ostringstream out, err;
        ASSERT_EQ(RunScripted(o, input, "run", out, err), 0) << err.str();
        const json report = json::parse(out.str());
        std::string canonical = "frames " + std::to_string(frames) + "\n";
        for (auto& object : report["objects"])
            if (TakesPartInPhysics(object))
                canonical += object["scene"].get<std::string>() + ": " + object["path"].get<std::string>() +
                             " " + object["position"].dump() + " " + object["rotation"].dump() + "\n";
        if (first.empty()) first = canonical;
        hash = Fnv1a(canonical, hash);
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "0x%016" PRIx64, hash);
    EXPECT_EQ(hash, kLevel1Hash) << "the bodies of the recorded level-1 run moved: it now hashes to " << shown
                                 << "; if that is meant, make it kLevel1Hash. The first moment:\n"
                                 << first;
    fs::remove_all(dir);
}

} // namespace
} // namespace sc
