// `slingcube scene command`: a design-time command run on a scene file in design mode, its
// routines let run to their end, the scene written back and what changed printed; and the
// refusals that leave the file alone.
#include "app/HeadlessRun.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// Pieces at x = 0 .. 5 under "Ground", the target beyond the last one; piece 2 switched
/// off; a dynamic crate in the air; a designer's note in the file's own style.
json GroundScene(bool withTarget = true) {
    // Refs in this scene go by id, so the pieces' ids are what the saved order can be read back
    // from.
    json pieces = json::array();
    for (int i = 0; i < 6; ++i) {
        json p = {{"id", "piece-" + std::to_string(i)},
                  {"name", "Piece " + std::to_string(i)},
                  {"transform", {{"position", {i, -0.5, 0}}}},
                  {"components",
                   {{{"type", "Body"}, {"kinematic", true}},
                    {{"type", "MeshCollider"}},
                    {{"type", "MeshRenderer"}, {"mesh", "cube"}}}}};
        if (i == 2) p["active"] = false;
        pieces.push_back(p);
    }
    json breaker = {
        {"type", "LevelDestroed"}, {"_groundParent", {{"ref", "ground"}}}, {"_everyDownTime", 0.5}};
    // Left out, the command has no target to work from and is expected to fail naming 'tg'; the
    // last SceneCommand test relies on that.
    if (withTarget) breaker["tg"] = {{"ref", "target"}};
    // The order of the roots matters: Ground must stay second for RootObjects()[1] below, and the
    // "Root" refusal expects Target, Ground, Crate, Level in this order.
    return {{"objects",
             {{{"id", "target"}, {"name", "Target"}, {"transform", {{"position", {9, 0, 0}}}}},
              {{"id", "ground"}, {"name", "Ground"}, {"children", pieces}},
              {{"id", "crate"},
               {"name", "Crate"},
               {"transform", {{"position", {0, 3, 0}}}},
               {"components", {{{"type", "Body"}}, {{"type", "BoxCollider"}}}}},
              {{"name", "Level"}, {"components", {breaker}}}}}};
}

// Gives a test its own folder holding one scene file, and runs the command on it inside the test
// process. Successive Run calls work on the same file, so a later command sees what an earlier one
// saved unless Write replaces it.
class SceneCommand : public testing::Test {
protected:
    void SetUp() override {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        // Left in, the slash would make a nested folder, and TearDown would remove the inner one
        // and leave the outer behind.
        std::replace(test.begin(), test.end(), '/', '_'); // parameterised: "Name/Case"
        dir = fs::temp_directory_path() / ("sc_command_" + std::to_string(::getpid()) + "_" + test);
        fs::create_directories(dir);
        Write(GroundScene());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // Run opens the file.
    void Write(const json& scene) { std::ofstream(File()) << scene.dump(1); }
    std::string File() const { return (dir / "ground.json").string(); }
    // The raw bytes, so that comparing two calls shows even a change of layout, which comparing
    // parsed JSON would miss.
    std::string Text() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Returns the command's exit code. Both streams are emptied first, so `out` and `err` hold the
    // last run's text alone; copy what must outlive the next call.
    int Run(const std::string& object, const std::string& component, const std::string& command,
            int maxFrames = 100000) {
        SceneCommandOptions o;
        o.file = File();
        o.objectPath = object;
        o.component = component;
        o.command = command;
        o.maxFrames = maxFrames;
        out.str("");
        err.str("");
        return RunSceneCommand(o, out, err);
    }
    /// The saved file's object of that name, searched depth first.
    static const json* Object(const json& list, const std::string& name) {
        // An object is tried before its children, and the first of two equal names wins. The
        // pointer leads into the caller's JSON, which must outlive it; null when nothing matches.
        for (const json& o : list) {
            if (o.value("name", "") == name) return &o;
            if (o.contains("children"))
                if (const json* found = Object(o["children"], name)) return found;
        }
        return nullptr;
    }
    static const json* Component(const json& object, const std::string& type) {
        // Indexing a const json with a missing key is undefined, so the key is checked first.
        if (!object.contains("components")) return nullptr;
        for (const json& c : object["components"])
            if (c.value("type", "") == type) return &c;
        return nullptr;
    }

    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(SceneCommand, DefiniedOrdersThePiecesInDesignModeAndWritesThemBackWithTheirIds) {
    ASSERT_EQ(Run("Level", "LevelDestroed", "Definied"), 0) << err.str();
    const std::string printed = out.str();
    // Six pieces less the one switched off, piece 2, makes five.
    EXPECT_NE(printed.find("LevelDestroed._rbs: 0 -> 5 entries\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("LevelDestroed.rigidbodies: 0 -> 5 entries\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("'Ground': children reordered"), std::string::npos) << printed;
    EXPECT_NE(printed.find("5 design frames"), std::string::npos) << "one piece per frame: " << printed;

    const json saved = json::parse(Text());
    const json* level = Component(*Object(saved["objects"], "Level"), "LevelDestroed");
    ASSERT_NE(level, nullptr);
    std::vector<std::string> order;
    for (const json& r : (*level)["rigidbodies"])
        order.push_back(r["ref"]);
    // Nearest the target first: with it at x = 9, piece 5 is 4 away along x and piece 0 is 9 away.
    // Piece 2 is missing because it is switched off.
    EXPECT_EQ(order, (std::vector<std::string>{"piece-5", "piece-4", "piece-3", "piece-1", "piece-0"}));
    // Nothing of the game ran: no start-up (which would let the ground fall and mark it for
    // the preview), no physics step (the crate would have dropped).
    const json* crate = Object(saved["objects"], "Crate");
    // Numbers compare by value here, so 3 and 3.0 in the file are equal.
    EXPECT_EQ((*crate)["transform"]["position"], json({0.0, 3.0, 0.0}));
    // Piece 2 is in this loop too: though left out of the order, it must keep its id and its
    // kinematic body.
    for (int i = 0; i < 6; ++i) {
        const json* piece = Object(saved["objects"], "Piece " + std::to_string(i));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ((*piece)["id"], "piece-" + std::to_string(i));
        EXPECT_EQ((*Component(*piece, "Body"))["kinematic"], true);
        EXPECT_EQ(Component(*piece, "PredictionObject"), nullptr);
    }

    // The file loads as the game loads it, with the order in it.
    {
        // Declared before the scene so that it is destroyed after it; the block ends both before
        // the next command runs.
        Runner runner;
        auto scene = std::make_shared<Scene>("check", -1);
        LoadSceneFile(File(), *scene);
        SceneObject* ground = scene->RootObjects()[1];
        EXPECT_EQ(ground->transform().GetChild(0)->sceneObject().name(), "Piece 5");
        scene->Unload();
    }

    // Works on the file the first command saved, so the five objects marked are the five pieces
    // collected there.
    ASSERT_EQ(Run("Level", "LevelDestroed", "Show all items"), 0) << err.str();
    EXPECT_NE(out.str().find("+ PredictionObject: 5 objects"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("switched on"), std::string::npos) << "piece 2 was never collected";
    const std::string marked = Text();
    // With no ordering under way there is nothing to stop: the command still succeeds, and the
    // file must match the marked text byte for byte.
    ASSERT_EQ(Run("Level", "LevelDestroed", "Stop Definied"), 0) << err.str();
    EXPECT_NE(out.str().find("nothing changed"), std::string::npos);
    EXPECT_EQ(Text(), marked);
}

struct Refusal {
    // Becomes the end of the test's name, so it must be unique and hold letters and digits, with
    // no spaces.
    const char* name;
    const char* object;
    const char* component;
    const char* command;
    const char* listed; ///< What exists, in the message.
};

// GoogleTest finds this through the argument's namespace, so it must stay beside Refusal; without
// it a failure would print the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

// Adds GetParam to the fixture, so a refusal starts from the same fresh scene file as the tests
// above.
class SceneCommandRefusal : public SceneCommand, public testing::WithParamInterface<Refusal> {};

TEST_P(SceneCommandRefusal, ABadNameIsRefusedWithWhatExistsAndTheFileStaysAsItWas) {
    const Refusal& r = GetParam();
    const std::string before = Text();
    // A name that cannot be found exits with 2; a command that was found but failed exits with 1,
    // as in the test below.
    EXPECT_EQ(Run(r.object, r.component, r.command), 2);
    EXPECT_NE(err.str().find(r.listed), std::string::npos) << err.str();
    EXPECT_EQ(Text(), before);
}

// One case for each step of the lookup: a root object, a child along a path, a component, a
// command. In the last, "Defined" is one letter short of the real "Definied".
INSTANTIATE_TEST_SUITE_P(
    Names, SceneCommandRefusal,
    testing::Values(Refusal{"Root", "Levels", "LevelDestroed", "Definied",
                            "  Target\n  Ground\n  Crate\n  Level"},
                    Refusal{"Child", "Ground/Piece 9", "Body", "Definied", "'Ground' holds:\n  Piece 0"},
                    Refusal{"Component", "Crate", "LevelDestroed", "Definied", "  Body (no design-time"},
                    Refusal{"Command", "Level", "LevelDestroed", "Defined",
                            "\"Definied\", \"Stop Definied\", \"Show all items\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneCommand, ACommandThatFailsOrNeverEndsLeavesTheFileAsItWas) {
    std::string before = Text();
    // Ordering five pieces takes five design frames, so a limit of 3 stops it midway.
    EXPECT_EQ(Run("Level", "LevelDestroed", "Definied", 3), 1);
    EXPECT_NE(err.str().find("still running after 3 design frames"), std::string::npos) << err.str();
    EXPECT_EQ(Text(), before);

    Write(GroundScene(false));
    // Taken again because Write has just replaced the file; the earlier text would no longer
    // match.
    before = Text();
    EXPECT_EQ(Run("Level", "LevelDestroed", "Definied"), 1);
    EXPECT_NE(err.str().find("reference 'tg'"), std::string::npos) << err.str();
    EXPECT_EQ(Text(), before);
}

TEST(SceneComponents, ListsTheDesignTimeCommandsBesideTheMenuPaths) {
    std::ostringstream listed;
    ASSERT_EQ(ListComponents(listed), 0);
    std::istringstream lines(listed.str());
    std::string line, found;
    // A match at position 0 means the line starts with the name, and the space after it keeps out
    // longer type names. With no such line `found` stays empty and the check below fails.
    while (std::getline(lines, line))
        if (line.rfind("LevelDestroed ", 0) == 0) found = line;
    EXPECT_NE(found.find("commands: \"Definied\", \"Stop Definied\", \"Show all items\""), std::string::npos)
        << found;
}

} // namespace
} // namespace sc
