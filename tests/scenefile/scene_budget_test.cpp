// The budget of objects per scene: templates that place each other many times would build
// millions of objects from a few hundred bytes of files. Such a scene is refused before any of
// it is built, with the count and the chain of templates that builds most of it, wherever the
// fan-out starts: in a scene file, in a template checked alone, or behind a template reference.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace sc::test {
namespace {

namespace fs = std::filesystem;

class SceneBudget : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sc_budget_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        options.templatesDir = dir;
        // Eleven files of about 80 bytes, each placing the next four times: 4^10 objects at
        // the far end, 1,398,101 in all.
        for (int i = 0; i <= 10; ++i) {
            std::string children;
            for (int k = 0; i < 10 && k < 4; ++k)
                children +=
                    std::string(k ? "," : "") + "{\"template\":\"t" + std::to_string(i + 1) + ".json\"}";
            std::ofstream(dir / ("t" + std::to_string(i) + ".json"))
                << "{\"object\":{\"children\":[" << children << "]}}";
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Refusal(const std::function<void()>& load) {
        try {
            load();
        } catch (const SceneFileError& e) {
            return e.what();
        }
        return "accepted";
    }

    Runner runner;
    fs::path dir;
    SceneFileOptions options;
};

const char* kChain = "t0.json -> 4 x t1.json -> 4 x t2.json -> 4 x t3.json -> 4 x t4.json -> 4 x t5.json -> "
                     "4 x t6.json -> 4 x t7.json -> 4 x t8.json -> 4 x t9.json -> 4 x t10.json";

TEST_F(SceneBudget, TemplatesThatPlaceEachOtherManyTimesAreRefusedWithTheCountAndTheChain) {
    const std::string scene = "{\"objects\": [\n {\"name\": \"Before\"},\n {\"template\": \"t0.json\"}]}";
    Scene s("s", -1);
    const std::string loaded = Refusal([&] { LoadSceneText(scene, "fan.json", s, options); });
    EXPECT_EQ(loaded, "fan.json:3: the scene would hold 1398102 objects, more than the " +
                          std::to_string(kMaxSceneObjects) + " a scene may hold: most are built by " + kChain)
        << loaded;
    EXPECT_EQ(s.rootCount(), 0u);
    EXPECT_EQ(Refusal([&] { CheckSceneText(scene, "fan.json", options); }), loaded);

    // The same fan-out checked from inside: a template alone, and a template a field names.
    const std::string alone = Refusal([&] { CheckSceneFile(dir / "t1.json", options); });
    EXPECT_NE(alone.find("the scene would hold 349525 objects"), std::string::npos) << alone;
    EXPECT_NE(alone.find("most are built by 4 x t2.json -> 4 x t3.json"), std::string::npos) << alone;
    const std::string field = Refusal([&] {
        LoadSceneText(R"({"objects": [{"name": "Z", "components": [{"type": "Zoo",
                                        "fields": {"prefab": {"template": "t2.json"}}}]}]})",
                      "field.json", s, options);
    });
    EXPECT_NE(field.find("the scene would hold 87382 objects"), std::string::npos) << field;
}

TEST_F(SceneBudget, AScenePlacingAFewLargePartsIsCountedWhole) {
    // Each part is within the budget; together they are not.
    std::string objects;
    for (int k = 0; k < 2; ++k)
        objects += std::string(k ? "," : "") + "{\"template\": \"t3.json\"}"; // 21845 each
    Scene s("s", -1);
    const std::string why =
        Refusal([&] { LoadSceneText("{\"objects\": [" + objects + "]}", "two.json", s, options); });
    EXPECT_NE(why.find("the scene would hold 43690 objects"), std::string::npos) << why;
    EXPECT_NE(why.find("most are built by 2 x t3.json -> 4 x t4.json"), std::string::npos) << why;
    // One level down fits: 5461 objects load.
    Scene fits("fits", -1);
    LoadSceneText("{\"objects\": [{\"template\": \"t4.json\"}]}", "one.json", fits, options);
    EXPECT_EQ(fits.rootCount(), 1u);
}

TEST_F(SceneBudget, ComponentsAreCountedToo) {
    // One object of two thousand components, placed sixty times: 120,000 components from a
    // scene of a few hundred bytes.
    std::string components;
    for (int i = 0; i < 2000; ++i)
        components += std::string(i ? "," : "") + "{\"type\": \"Zoo\"}";
    std::ofstream(dir / "wide.json") << "{\"object\": {\"name\": \"Wide\", \"components\": [" << components
                                     << "]}}";
    std::string objects;
    for (int k = 0; k < 60; ++k)
        objects += std::string(k ? "," : "") + "{\"template\": \"wide.json\"}";
    Scene s("s", -1);
    const std::string why =
        Refusal([&] { LoadSceneText("{\"objects\": [" + objects + "]}", "wide_scene.json", s, options); });
    EXPECT_NE(why.find("the scene would hold 120000 components, more than the " +
                       std::to_string(kMaxSceneComponents) +
                       " a scene may hold: most are built by 60 x wide.json"),
              std::string::npos)
        << why;
    EXPECT_EQ(s.rootCount(), 0u);
}

} // namespace
} // namespace sc::test
