// The stored level outlives the program: two separate processes of the built executable
// share one preference file, the first winning level 1 by its scripted throws.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int Exe(const std::string& args) {
    std::string cmd =
        std::string("cd '") + SC_SOURCE_DIR + "' && '" + SC_APP_EXE + "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream buf;
    buf << in.rdbuf();
    return nlohmann::json::parse(buf.str());
}

TEST(StoredLevel, SurvivesARestartOfTheProgram) {
    const fs::path dir = fs::temp_directory_path() / ("slingcube-restart-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path prefs = dir / "prefs.json";
    const fs::path report = dir / "report.json";
    std::ofstream(prefs) << "{\"level\": 1}\n";

    // First program: level 1 won by its throws; the completion stores level 2.
    ASSERT_EQ(Exe("run --build-index 1 --frames 900 --input tests/levels/throws/level_01.json --prefs '" +
                  prefs.string() + "' --keep-prefs"),
              0);
    EXPECT_EQ(ReadJson(prefs).value("level", 0), 2);

    // Second program: the loader reads it back and goes to level 2.
    ASSERT_EQ(Exe("run --build-index 0 --frames 3 --prefs '" + prefs.string() + "' --keep-prefs --report '" +
                  report.string() + "'"),
              0);
    auto r = ReadJson(report);
    bool saidLevel = false;
    for (auto& line : r["log"])
        if (line["text"] == "Level = 2") saidLevel = true;
    EXPECT_TRUE(saidLevel);
    EXPECT_EQ(r["activeScene"]["buildIndex"], 2);

    // Without --keep-prefs a run leaves the file as it was.
    ASSERT_EQ(Exe("run --build-index 1 --frames 900 --input tests/levels/throws/level_01.json --prefs '" +
                  prefs.string() + "'"),
              0);
    EXPECT_EQ(ReadJson(prefs).value("level", 0), 2);
    EXPECT_EQ(Exe("run --frames 1 --keep-prefs"), 2) << "--keep-prefs needs a file";
    fs::remove_all(dir);
}

} // namespace
