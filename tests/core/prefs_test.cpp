#include "platform/core/Prefs.hpp"
#include "platform/core/Runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;

class Prefs : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("slingcube-prefs-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended without TearDown may have left a folder of the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text can be read as soon as this returns.
    void Write(const std::string& p, const std::string& text) { std::ofstream(p) << text; }
    Runner runner;
    fs::path dir;
    std::string path;
};

TEST_F(Prefs, SurvivesARestart) {
    {
        // The inner scope ends this object before the second one opens the file, as leaving the
        // program would.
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
    // The cut-off temporary file is neither read nor reported, and the write below must succeed
    // although it is there.
    EXPECT_TRUE(runner.log.lines.empty());
    b.SetInt("level", 5);
    // Opened while b still exists, so SetInt must have written the file before returning.
    PrefFile c;
    c.Open(path);
    EXPECT_EQ(c.GetInt("level"), 5);
}

TEST_F(Prefs, CorruptFileIsReportedOnceAndKeptAside) {
    // Besides broken syntax this covers values that are valid JSON but not a stored integer: a
    // list, a text, a fraction, and 2147483648 and -2147483649, each one step outside the 32-bit
    // range.
    const std::string bad[] = {"{\"level\": 3",
                               "[1, 2]",
                               "{\"level\": \"three\"}",
                               "{\"level\": 99999999999}",
                               "",
                               "{\"level\": 18446744073709551615}",
                               "{\"level\": 2147483648}",
                               "{\"level\": -2147483649}",
                               "{\"level\": 1e400}",
                               "{\"level\": 1.5}",
                               "{\"level\": 2,\n \"level\": 3}"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        runner.log.lines.clear();
        // Removed so that each text is kept under the plain ".bad" name and not under a numbered
        // one.
        fs::remove(path + ".bad");
        Write(path, text);
        PrefFile s;
        s.Open(path);
        EXPECT_EQ(s.GetInt("level"), 0);
        EXPECT_EQ(runner.log.Count("kept aside"), 1);
        EXPECT_TRUE(fs::exists(path + ".bad"));
        // The corrupt file was moved, not copied, which leaves the path free for the write below.
        EXPECT_FALSE(fs::exists(path));
        s.SetInt("level", 2);
        PrefFile again;
        again.Open(path);
        EXPECT_EQ(again.GetInt("level"), 2);
    }
}

TEST_F(Prefs, TheWholeRangeOfTheStoredIntegerReadsBack) {
    struct Case {
        const char* text;
        int level;
    } cases[] = {{"{\"level\": 2147483647}", 2147483647}, {"{\"level\": -2147483648}", INT32_MIN}, {"{}", 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::map<std::string, int> values;
        PrefProblem problem;
        ASSERT_TRUE(PrefFile::Parse(c.text, values, problem)) << problem.what;
        // For "{}" the map stays empty, and the lookup itself inserts the 0 that is expected.
        EXPECT_EQ(values["level"], c.level);
    }
}

TEST_F(Prefs, EveryRecoveryKeepsItsOwnCopy) {
    const char* corrupt[] = {"first", "second", "third"};
    // None of these words is valid JSON. The kept files are not removed between rounds, so each
    // recovery has to find a free name.
    for (const char* text : corrupt) {
        Write(path, text);
        PrefFile s;
        s.Open(path);
    }
    EXPECT_EQ(runner.log.Count("kept aside"), 3);
    auto read = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(path + ".bad"), "first");
    // Numbering starts at 2, since the first copy has no number.
    EXPECT_EQ(read(path + ".bad.2"), "second");
    EXPECT_EQ(read(path + ".bad.3"), "third");
    EXPECT_TRUE(runner.log.Contains("kept aside as " + path + ".bad.3"));
}

TEST_F(Prefs, AHugeFileIsRefusedInAShortLine) {
    // A valid object whose one value is two megabytes of text, and one just below the size
    // limit: neither may come back whole in the message.
    const std::string texts[] = {"{\"level\": \"" + std::string(2 << 20, '9') + "\"}",
                                 "{\"level\": \"" + std::string(kMaxPrefFileBytes - 20, '9') + "\"}",
                                 "{\"" + std::string(kMaxPrefFileBytes - 20, 'k') + "\": 1.5}"};
    // The 20 bytes taken off leave room for the braces, quotes and key: the second text has 13
    // such bytes, so it ends 7 below the limit and is refused for its content, not its size.
    for (auto& text : texts) {
        runner.log.lines.clear();
        Write(path, text);
        PrefFile s;
        s.Open(path);
        ASSERT_EQ(runner.log.lines.size(), 1u);
        // Holds for a huge key as well as for a huge value, as the third text has only its key to
        // shorten.
        EXPECT_LT(runner.log.lines[0].text.size(), 400u) << runner.log.lines[0].text.substr(0, 400);
        EXPECT_TRUE(runner.log.Contains("kept aside"));
        fs::remove(path + ".bad");
    }
}

TEST_F(Prefs, ALinkIsWrittenThroughToItsFile) {
    fs::create_directories(dir / "real");
    const fs::path real = dir / "real" / "prefs.json";
    Write(real.string(), "{\"level\": 1}");
    const fs::path links[] = {dir / "absolute.json", dir / "relative.json", dir / "chain.json"};
    fs::create_symlink(real, links[0]);
    // A relative target counts from the link's own folder, not from the working directory. The
    // third link leads to this one, so two links must be followed.
    fs::create_symlink("real/prefs.json", links[1]);
    fs::create_symlink("relative.json", links[2]);
    // Goes from 1 to 4 over the three links, each reading what was written through the one before.
    int level = 1;
    for (auto& link : links) {
        SCOPED_TRACE(link.string());
        PrefFile s;
        s.Open(link.string());
        EXPECT_EQ(s.GetInt("level"), level);
        s.SetInt("level", ++level);
        // Renaming a new file onto the link's own path would have replaced the link with a regular
        // file.
        EXPECT_TRUE(fs::is_symlink(link));
        PrefFile direct;
        direct.Open(real.string());
        EXPECT_EQ(direct.GetInt("level"), level);
    }
    EXPECT_FALSE(fs::exists(dir / "real" / "prefs.json.tmp"));
    EXPECT_TRUE(runner.log.lines.empty());

    // A corrupt file behind a link is kept aside where it is; the link then leads to the
    // file the next write makes.
    Write(real.string(), "{");
    PrefFile s;
    s.Open(links[0].string());
    EXPECT_TRUE(fs::exists(dir / "real" / "prefs.json.bad"));
    // The link points to nothing at this moment, as its target was moved aside, and the write must
    // create that target again.
    s.SetInt("level", 7);
    EXPECT_TRUE(fs::is_symlink(links[0]));
    PrefFile direct;
    direct.Open(real.string());
    EXPECT_EQ(direct.GetInt("level"), 7);
}

TEST_F(Prefs, AWriteThatCannotBeDoneSaysWhy) {
    // A loop of links, a file where a folder should be, a folder where the file should be: the
    // values stay in memory, and each write says why it failed.
    fs::create_symlink(dir / "b.json", dir / "a.json");
    fs::create_symlink(dir / "a.json", dir / "b.json");
    Write((dir / "file").string(), "");
    fs::create_directories(dir / "folder.json");
    struct Case {
        fs::path path;
        const char* why;
    } cases[] = {{dir / "a.json", "Too many levels of symbolic links"},
                 {dir / "file" / "prefs.json", "Not a directory"},
                 {dir / "folder.json", "is a folder, not a file"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        runner.log.lines.clear();
        PrefFile s;
        s.Open(c.path.string());
        s.SetInt("level", 3);
        EXPECT_EQ(s.GetInt("level"), 3);
        EXPECT_EQ(s.writeError(), c.path.string() + ": " + c.why);
        EXPECT_TRUE(runner.log.Contains("Could not write preference file " + s.writeError()));
    }
    EXPECT_TRUE(runner.log.Contains("folder.json is a folder, not a file; it is left as it is"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.json")) << "never moved aside";
}

TEST_F(Prefs, TwoGamesStoringIntoOneFileBothGoOnAndEveryReadSeesAWholeFile) {
    // Two writers (two processes, as two running games are) store as fast as they can while a
    // third reads: each write is whole, none fails, none leaves a temporary file.
    Write(path, "{\"level\": 0}\n");
    constexpr int kRounds = 10, kStores = 150;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                PrefFile game;
                game.Open(path);
                for (int i = 0; i < kStores; ++i) {
                    game.SetInt("level", w * 1000 + i);
                    if (!game.writeError().empty()) ::_exit(1);
                }
                ::_exit(0);
            }
        }
        int reads = 0, alive = 2;
        int status[2] = {0, 0};
        while (alive > 0) {
            std::map<std::string, int> values;
            PrefProblem problem;
            ASSERT_TRUE(PrefFile::Load(path, values, problem)) << problem.what;
            ASSERT_EQ(values.size(), 1u);
            ++reads;
            for (int w = 0; w < 2; ++w)
                if (writers[w] > 0 && ::waitpid(writers[w], &status[w], WNOHANG) == writers[w]) {
                    writers[w] = 0;
                    --alive;
                }
        }
        for (int w = 0; w < 2; ++w)
            EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0) << "writer " << w << " failed";
        EXPECT_GT(reads, 0);
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path() != path) left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

/// A storage whose disk fails: reads with an I/O error, or writes with a full disk.
class FailingStorage final : public PrefStorage {
public:
    FileRead Read(const std::string&, std::string& text) override {
        text.clear();
        FileRead r;
        if (readFails) {
            r.failure = ReadFailure::Unreadable;
            r.why = "cannot be read: Input/output error";
            r.reason = "Input/output error";
        } else {
            text = "{\"level\": 5}";
        }
        return r;
    }
    bool Write(const std::string&, const std::string&, std::string& why) override {
        ++writes;
        why = "No space left on device";
        return false;
    }
    std::string KeepAside(const std::string&, std::string& why, bool& changed) override {
        ++asides;
        changed = false;
        why = "not here";
        return {};
    }
    bool readFails = true;
    int writes = 0, asides = 0;
};

TEST_F(Prefs, AFileThatCannotBeReadIsLeftAloneAndNothingIsStored) {
    // An I/O error: what the file holds is unknown, perhaps a long way into the game; it is
    // neither called corrupt nor replaced by a fresh start.
    auto storage = std::make_shared<FailingStorage>();
    PrefFile s;
    s.SetStorage(storage);
    s.Open(path);
    EXPECT_TRUE(runner.log.Contains("Preference file " + path +
                                    " cannot be read: Input/output error; it is left "
                                    "as it is, and the game plays from defaults and stores nothing"));
    EXPECT_FALSE(s.storing());
    EXPECT_EQ(s.GetInt("level"), 0);
    s.SetInt("level", 1);
    s.SetInt("level", 2);
    EXPECT_EQ(s.GetInt("level"), 2);
    EXPECT_EQ(storage->writes, 0);
    EXPECT_EQ(storage->asides, 0);
    EXPECT_EQ(s.writeError(), path + ": Input/output error");
    EXPECT_EQ(runner.log.Count("Could not write preference file"), 1) << "said once, not at every store";

    // A full disk: the store goes on in memory and says why at every store that fails.
    storage->readFails = false;
    runner.log.lines.clear();
    s.Open(path);
    EXPECT_EQ(s.GetInt("level"), 5);
    s.SetInt("level", 6);
    EXPECT_EQ(s.writeError(), path + ": No space left on device");
    EXPECT_EQ(s.GetInt("level"), 6);
}

TEST_F(Prefs, TemporaryFilesOfWritersThatDiedAreTidiedOnceOld) {
    // What a writer killed between making its temporary file and renaming it leaves: one
    // of an hour ago is tidied when the store opens; one of this moment may be a live
    // writer's, and stays.
    const fs::path old = dir / ".prefs.json.4242-0.tmp", fresh = dir / ".prefs.json.4243-0.tmp";
    Write(old.string(), "{\"level\": 9");
    Write(fresh.string(), "{\"level\": 8");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    Write(path, "{\"level\": 3}");
    PrefFile s;
    s.Open(path);
    EXPECT_EQ(s.GetInt("level"), 3);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
}

} // namespace
} // namespace sc
