// Design-time saves (`slingcube scene command`, the inspector's Save: both through
// SaveSceneFile) keep what the file has that saving does not own, write through links, keep
// the file's mode, and refuse (leaving the file as it was) what would not load again; and
// `scene check` checks what the build list names as the scenes they are.
#include "app/HeadlessRun.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "tests/support/ChildProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

std::size_t Count(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SceneSave : public testing::Test {
protected:
    void SetUp() override {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("sc_save_" + std::to_string(::getpid()) + "_" + test);
        fs::remove_all(dir);
        fs::create_directories(dir / "templates");
        fs::permissions(dir, fs::perms::all);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::all, ec);
        fs::remove_all(dir, ec);
    }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    fs::path dir;
};

/// A level with a breaker whose "Definied" orders the pieces (a change to save), in the layout
/// a designer writes: a name and a description, numbers spelt their own way.
const char* kLevel = R"({
  "name": "Workshop",
  "description": "Three pieces and the breaker that orders them.",
  "objects": [
    {"id": "target", "name": "Target", "transform": {"position": [9, 0, 0]}},
    {"id": "ground", "name": "Ground", "children": [
      {"id": "piece-0", "name": "Piece 0", "transform": {"position": [0, -0.5, 0], "euler": [0, 45, 0]},
       "components": [{"type": "Body", "kinematic": true}, {"type": "MeshCollider"}, {"type": "MeshRenderer"}]},
      {"id": "piece-1", "name": "Piece 1", "transform": {"position": [1e0, -0.50, 0]},
       "components": [{"type": "Body", "kinematic": true}, {"type": "MeshCollider"}, {"type": "MeshRenderer"}]}
    ]},
    {"name": "Level", "components": [{"type": "LevelDestroed", "_groundParent": {"ref": "ground"},
                                      "tg": {"ref": "target"}, "_everyDownTime": 0.5}]}
  ]
}
)";

int Command(const fs::path& file, std::string& out, std::string& err) {
    SceneCommandOptions o;
    o.file = file.string();
    o.objectPath = "Level";
    o.component = "LevelDestroed";
    o.command = "Definied";
    std::ostringstream o1, o2;
    const int code = RunSceneCommand(o, o1, o2);
    out = o1.str();
    err = o2.str();
    return code;
}

TEST_F(SceneSave, ADesignTimeSaveKeepsTheFilesOwnKeysItsLinkItsModeAndItsSpelling) {
    // The level lives elsewhere; the scenes folder holds a link to it, as a designer's
    // checkout may.
    fs::create_directories(dir / "shared");
    const fs::path real = dir / "shared" / "workshop.json";
    Write(real, kLevel);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("shared/workshop.json", dir / "workshop.json");
    std::string out, err;
    ASSERT_EQ(Command(dir / "workshop.json", out, err), 0) << err;
    EXPECT_NE(out.find("wrote "), std::string::npos) << out;

    EXPECT_TRUE(fs::is_symlink(dir / "workshop.json")) << "the link was replaced by a file";
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string text = Read(real);
    const ordered_json saved = ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [key, value] : saved.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description", "objects"})) << text;
    EXPECT_EQ(saved["name"], "Workshop");
    EXPECT_EQ(saved["description"], "Three pieces and the breaker that orders them.");
    // What the command changed is there; what it did not keeps the file's spelling.
    EXPECT_NE(text.find("\"rigidbodies\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"position\": [9, 0, 0]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"euler\": [0, 45, 0]"), std::string::npos) << text;
    EXPECT_NE(text.find("[1e0, -0.50, 0]"), std::string::npos) << text;
    EXPECT_EQ(Count(dir / "shared"), 1u) << "a temporary file was left beside it";
}

TEST_F(SceneSave, ASaveThatCannotBeWrittenLeavesTheFileAndSaysWhy) {
    // A read-only folder: the file may be written, but no file can be made beside it, so it
    // cannot be replaced whole. Made real for a user other than root.
    const fs::path folder = dir / "locked";
    fs::create_directories(folder);
    const fs::path file = folder / "workshop.json";
    Write(file, kLevel);
    fs::permissions(file, fs::perms::all);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                fs::perms::group_read | fs::perms::group_exec);
    const std::string said = test::InChild(
        {}, [] {},
        [&](test::SmallDisk) {
            test::Findings found;
            Runner runner;
            std::string out, err;
            found.Expect(Command(file, out, err) == 1, "exit code not 1; " + err);
            found.Expect(err.find("could not write " + file.generic_string() + ": Permission denied") !=
                             std::string::npos,
                         err);
            found.Expect(err.find("is left as it was") != std::string::npos, err);
            found.Expect(Read(file) == kLevel, "the file changed");
            return found.text();
        });
    EXPECT_EQ(said, "");
    EXPECT_EQ(Count(folder), 1u);
}

TEST_F(SceneSave, ASceneThatWouldNotLoadAgainIsNotWritten) {
    Runner runner;
    const fs::path file = dir / "workshop.json";
    Write(file, kLevel);
    SceneFileOptions options;
    options.templatesDir = dir / "templates";
    Scene scene("s", -1);
    LoadSceneFile(file, scene, options);
    // An edit the file cannot hold: a body squashed flat (as the inspector's scale can).
    SceneObject* piece = scene.RootObjects()[1]->children()[0].get();
    piece->transform().SetLocalScale({1, 0, 1});
    try {
        SaveSceneFile(scene, file);
        ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("did not write " + file.generic_string() +
                                             ", as the scene would not load from it"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("object 'Ground/Piece 0', field 'transform.scale'"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Read(file), kLevel);
}

TEST_F(SceneSave, SceneCheckChecksWhatTheBuildListNamesAsScenes) {
    // A template named as a level loads as nothing the game can play, and a scene file among
    // the templates places nothing: each is an error, in the check and in the game.
    Write(dir / "build.json", R"({"scenes": [{"name": "Loader", "file": "loader.json"},
                                            {"name": "Level 1", "file": "part.json"}]})");
    Write(dir / "loader.json", R"({"objects": [{"name": "Start"}]})");
    Write(dir / "part.json", "{\"object\": {\"name\": \"Part\"}}");
    Write(dir / "templates" / "level.json", R"({"objects": [{"name": "Stray"}]})");
    std::ostringstream out, err;
    EXPECT_EQ(CheckScenes({}, dir.string(), out, err), 1);
    EXPECT_NE(err.str().find((dir / "part.json").generic_string() +
                             ":1: this is a template file (it holds an \"object\"), not a scene"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("level.json:1: this is a scene file (it holds \"objects\"), not a template"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("ok     " + (dir / "loader.json").generic_string()), std::string::npos)
        << out.str();
    // Named on the command line, a file of the build list is checked as a scene too.
    std::ostringstream out2, err2;
    EXPECT_EQ(CheckScenes({(dir / "part.json").string()}, dir.string(), out2, err2), 1);
    EXPECT_NE(err2.str().find("not a scene"), std::string::npos) << err2.str();

    Runner runner;
    Scene scene("s", -1);
    EXPECT_THROW(LoadSceneFile(dir / "part.json", scene), SceneFileError);
}

} // namespace
} // namespace sc
