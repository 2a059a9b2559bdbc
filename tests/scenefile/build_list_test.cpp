// scenes/build.json: the build order, names looked up only in the list, files kept inside
// the scenes folder.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace sc::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary scenes folder, writes a build.json into it and reads that back
// with BuildList::Read. One test installs the list in a Runner and plays scenes from it; the other
// collects the SceneFileError of each bad list. SetUp writes the scene files and the template but
// no build.json, so a test has to write its list before reading it. Faults of the list itself
// surface in Read, while a listed scene with faulty content surfaces only when it is loaded, in
// the runner's log.
class BuildLists : public testing::Test {
protected:
    // The process id and the test name keep the folder apart from those of other tests and runs,
    // whose TearDown would otherwise delete files still in use.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sc_build_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "templates");
        Write("Loader.json", R"({"objects": [{"name": "Loader Root"}]})");
        Write(
            "Level.json",
            R"({"objects": [{"name": "Level Root", "components": [{"type": "Zoo", "fields": {"prefab": {"template": "t.json"}}}]}]})");
        Write("templates/t.json", R"({"object": {"name": "T"}})");
        Write("Broken.json", "{\"objects\": [\n{\"name\": 3}]}");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it. An existing file is overwritten.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};

TEST_F(BuildLists, ScenesLoadByIndexAndByListedNameOnly) {
    Write("build.json",
          R"({"scenes": [{"name": "Loader", "file": "Loader.json"}, {"name": "Level", "file": "Level.json"},
                                       {"name": "Broken", "file": "Broken.json"}]})");
    BuildList list = BuildList::Read(dir);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.IndexOf("Level"), 1);
    // -1 stands for a name that is not listed; the file name of a listed scene does not count as
    // its name.
    EXPECT_EQ(list.IndexOf("Level.json"), -1);

    Runner runner;
    list.Install(runner);
    ASSERT_TRUE(runner.LoadSceneNow(0));
    EXPECT_EQ(runner.activeScene().roots()[0]->name(), "Loader Root");

    // The new scene is looked for only after a step, as with the two refused requests below.
    Scenes::Load("Level");
    runner.Step(0.02f);
    EXPECT_EQ(runner.activeScene().name(), "Level");
    EXPECT_EQ(runner.activeScene().buildIndex(), 1);
    // Read was given only the scenes folder, so t.json is found without naming a templates folder.
    EXPECT_TRUE(runner.activeScene().roots()[0]->Get<Zoo>()->prefab) << "templates resolve in templates/";

    // A file name is not a scene name, and a broken scene leaves the game where it was.
    Scenes::Load("Loader.json");
    runner.Step(0.02f);
    Scenes::Load("Broken");
    runner.Step(0.02f);
    EXPECT_EQ(runner.activeScene().name(), "Level");
    EXPECT_TRUE(runner.log.Contains("'Loader.json' is not in the build list"));
    EXPECT_TRUE(
        runner.log.Contains("Broken.json:2: object '?': expected a name in quotes, found the number 3"));
}

TEST_F(BuildLists, BadListsAreRefusedWithTheirLine) {
    Write("../outside_" + std::to_string(::getpid()) + ".json", "{}");
    struct Case {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"not an object", "[]", "build.json:1: the build list holds"},
        {"empty", R"({"scenes": []})", "the build list is empty"},
        {"missing file", "{\"scenes\": [\n {\"name\": \"A\", \"file\": \"Nope.json\"}]}",
         "build.json:2: scene file 'Nope.json' not found"},
        {"escaping file", R"({"scenes": [{"name": "A", "file": "../outside.json"}]})",
         "scene file '../outside.json' must be a relative path inside"},
        {"absolute file", R"({"scenes": [{"name": "A", "file": "/etc/hostname"}]})",
         "scene file '/etc/hostname' must be a relative path inside"},
        {"duplicate name",
         R"({"scenes": [{"name": "A", "file": "Loader.json"}, {"name": "A", "file": "Level.json"}]})",
         "the scene name 'A' is listed twice"},
        {"no name", R"({"scenes": [{"file": "Loader.json"}]})", "every scene needs a \"name\""},
        {"syntax", "{\"scenes\": [\n,]}", "build.json:2: not valid JSON"},
        {"a key given twice",
         "{\"scenes\": [{\"name\": \"A\", \"file\": \"Loader.json\",\n \"file\": \"Level.json\"}]}",
         "build.json:2: the key \"file\" is given twice"},
        {"a number past a double", "{\"description\":\n 1e400, \"scenes\": []}",
         "build.json:2: the number 1e400 is beyond the range of a double"},
        {"a file name with a NUL", R"({"scenes": [{"name": "A", "file": "Loader.json\u0000x"}]})",
         "scene file 'Loader.json\\u0000x' holds a control character"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the list of the case before, so each text is read alone.
        Write("build.json", c.text);
        try {
            BuildList::Read(dir);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const SceneFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    fs::remove(dir / ("../outside_" + std::to_string(::getpid()) + ".json"));
}

} // namespace
} // namespace sc::test
