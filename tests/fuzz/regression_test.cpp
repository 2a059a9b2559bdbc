// The inputs that once found a fault (fuzz/regressions/<target>/): each goes through the
// target its fuzzer calls and must come back as a refusal or a load, never a crash, another
// exception or a sanitizer report.
#include "fuzz/FuzzTargets.hpp"

#include "app/GameComponents.hpp"
#include "tests/support/TestMain.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace sc {

void RegisterProgramComponents(TypeRegistry& types) {
    RegisterGameComponents(types);
}

namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputIsHandled) {
    fuzz::SetUp();
    const std::pair<const char*, std::function<void(std::string_view)>> targets[] = {
        {"scene_file", fuzz::SceneFile},
        {"build_list", fuzz::BuildList},
        {"input_script", fuzz::InputScript},
        {"prefs", fuzz::Prefs},
    };
    int inputs = 0;
    for (auto& [name, target] : targets) {
        const fs::path dir = fs::path(SC_SOURCE_DIR) / "fuzz" / "regressions" / name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (auto& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_NO_THROW(target(text.str()));
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FuzzSeeds, TheSceneSeedsReachTheBuilderWithTemplatesOfTheirOwn) {
    fuzz::SetUp();
    const fs::path seeds = fs::path(SC_SOURCE_DIR) / "fuzz" / "seeds" / "scene_file";
    const std::pair<const char*, const char*> expected[] = {
        {"template_fanout.json", "the scene would hold 1398102 objects"},
        {"reference_cycle.json",
         "template 'fuzz/a.json' includes itself (fuzz/a.json -> fuzz/b.json -> fuzz/a.json)"},
        {"instance_overrides.json", ""},
    };
    for (auto& [file, refusal] : expected) {
        SCOPED_TRACE(file);
        const std::string outcome = fuzz::SceneFileOutcome(ReadFile(seeds / file));
        if (*refusal)
            EXPECT_NE(outcome.find(refusal), std::string::npos) << outcome;
        else
            EXPECT_EQ(outcome, "") << "it loads";
    }
    // The cycle's other half: a template whose field names the template itself.
    fuzz::SceneInput self = fuzz::SplitSceneInput(ReadFile(seeds / "reference_cycle.json"));
    self.main = R"({"objects": [{"name": "H", "components": [{"type": "ProjectileShooter3D", "prefab": {"template": "fuzz/self.json"}}]}]})";
    const std::string outcome = fuzz::SceneFileOutcome(fuzz::JoinSceneInput(self));
    EXPECT_NE(outcome.find("refers to itself through its own references"), std::string::npos) << outcome;
}

TEST(FuzzSeeds, TheGrammarMutationsKeepInputsPastTheParser) {
    // From a level, a chain of the grammar's mutations: most still parse and reach the builder
    // (loading, or refused for what they build), and none brings the target down.
    fuzz::SetUp();
    std::string input = ReadFile(fs::path(SC_SOURCE_DIR) / "scenes" / "level_01.json");
    int parsed = 0, loaded = 0, tries = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::string next = fuzz::MutateSceneInput(input, seed);
        if (next.empty()) continue;
        ++tries;
        const std::string outcome = fuzz::SceneFileOutcome(next);
        if (outcome.find("not valid JSON") == std::string::npos) ++parsed;
        if (outcome.empty()) ++loaded;
        // Walk on from what still loads, so that mutations pile up.
        if (outcome.empty()) input = next;
    }
    EXPECT_GT(tries, 150);
    EXPECT_EQ(parsed, tries) << "the grammar writes JSON";
    EXPECT_GT(loaded, tries / 5) << loaded << " of " << tries << " loaded";
}

} // namespace
} // namespace sc
