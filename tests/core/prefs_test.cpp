#include "platform/core/Prefs.hpp"
#include "platform/core/Runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sc {
namespace {

namespace fs = std::filesystem;

class Prefs : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("slingcube-prefs-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& p, const std::string& text) { std::ofstream(p) << text; }
    Runner runner;
    fs::path dir;
    std::string path;
};

TEST_F(Prefs, SurvivesARestart) {
    {
        PrefFile a;
        a.Open(path);
        EXPECT_FALSE(a.HasKey("level"));
        EXPECT_EQ(a.GetInt("level"), 0);
        a.SetInt("level", 4);
    }
    PrefFile b;
    b.Open(path);
    EXPECT_TRUE(b.HasKey("level"));
    EXPECT_EQ(b.GetInt("level"), 4);
}

TEST_F(Prefs, CrashBetweenWriteAndRenameKeepsTheOldValue) {
    PrefFile a;
    a.Open(path);
    a.SetInt("level", 3);
    // What a crash after writing the temporary file, before the rename, leaves behind.
    Write(path + ".tmp", "{\"level\": 9");
    PrefFile b;
    b.Open(path);
    EXPECT_EQ(b.GetInt("level"), 3);
    EXPECT_TRUE(runner.log.lines.empty());
    b.SetInt("level", 5);
    PrefFile c;
    c.Open(path);
    EXPECT_EQ(c.GetInt("level"), 5);
}

TEST_F(Prefs, CorruptFileIsReportedOnceAndKeptAside) {
    const char* bad[] = {"{\"level\": 3", "[1, 2]", "{\"level\": \"three\"}", "{\"level\": 99999999999}", ""};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        runner.log.lines.clear();
        fs::remove(path + ".bad");
        Write(path, text);
        PrefFile s;
        s.Open(path);
        EXPECT_EQ(s.GetInt("level"), 0);
        EXPECT_EQ(runner.log.Count("kept aside"), 1);
        EXPECT_TRUE(fs::exists(path + ".bad"));
        EXPECT_FALSE(fs::exists(path));
        s.SetInt("level", 2);
        PrefFile again;
        again.Open(path);
        EXPECT_EQ(again.GetInt("level"), 2);
    }
}

} // namespace
} // namespace sc
