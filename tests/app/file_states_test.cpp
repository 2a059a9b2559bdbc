// The loader, the preference store and the design-time save driven through every state a path
// can be in: a loop of symbolic links, a link that leads nowhere, a folder or a device or a
// pipe in place of the file, a file without read permission, a read-only folder, a full disk.
// Each either works (a link that leads nowhere is written through) or says what is wrong with
// the path in the system's words, and no state loses a file or leaves a temporary one behind.
//
// The states without permission are made real by giving up root in a child process (root
// reads and writes through every permission); the full disk is a tmpfs of 16 KiB in a mount
// namespace of the child's own, or, where the machine allows no mount, a file size limit.
#include "platform/core/Prefs.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "tests/support/ChildProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using test::Findings;
using test::SmallDisk;

/// The file's text; empty for anything else (a pipe would hold the test up).
std::string Read(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return {};
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

/// Files in `dir` other than those named.
std::vector<std::string> Others(const fs::path& dir, std::initializer_list<const char*> known) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

constexpr const char* kScene = "{\"name\": \"Kept\", \"objects\": [{\"name\": \"A\"}]}\n";
constexpr const char* kPrefs = "{\"level\": 4}\n";

/// A state of the path `at` (in the folder `dir`, both world-writable) and what the loader, the
/// store and the saver must do in it.
struct State {
    const char* name;
    /// Makes the state; where it holds a file, the file holds `text`.
    std::function<void(const fs::path& dir, const fs::path& at, const std::string& text)> make;
    /// Words the refusal must hold (the system's reason); empty: the path works.
    std::string reason;
    bool fullDisk = false;
};

std::vector<State> States() {
    return {
        {"a loop of links",
         [](const fs::path& dir, const fs::path& at, const std::string&) {
             fs::create_symlink(dir / "other", at);
             fs::create_symlink(at, dir / "other");
         },
         "Too many levels of symbolic links"},
        {"a link that leads nowhere",
         [](const fs::path& dir, const fs::path& at, const std::string&) {
             fs::create_symlink(dir / "made.json", at);
         },
         ""},
        {"a folder in place",
         [](const fs::path&, const fs::path& at, const std::string&) { fs::create_directory(at); },
         "is a folder, not a file"},
        {"a device in place",
         [](const fs::path&, const fs::path& at, const std::string&) { fs::create_symlink("/dev/zero", at); },
         "is a device, not a file"},
        {"a pipe in place",
         [](const fs::path&, const fs::path& at, const std::string&) { ::mkfifo(at.c_str(), 0666); },
         "is a pipe, not a file"},
        {"a file without read permission",
         [](const fs::path&, const fs::path& at, const std::string& text) {
             Write(at, text);
             fs::permissions(at, fs::perms::none);
         },
         "Permission denied"},
        {"a read-only folder",
         [](const fs::path& dir, const fs::path& at, const std::string& text) {
             // The file itself may be written; its folder may not take a new file.
             Write(at, text);
             fs::permissions(at, fs::perms::all);
             fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
         },
         "Permission denied"},
        {"a full disk",
         [](const fs::path& dir, const fs::path& at, const std::string& text) {
             Write(at, text);
             // Leave the disk next to no room.
             std::ofstream fill(dir / "fill", std::ios::binary);
             const std::string block(1024, 'x');
             for (int i = 0; i < 64 && fill.write(block.data(), block.size()); ++i) {
             }
         },
         "", true},
    };
}

class FileStates : public testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("sc_states_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(base, ec))
            fs::permissions(e.path(), fs::perms::all, fs::perm_options::replace | fs::perm_options::nofollow,
                            ec);
        fs::remove_all(base, ec);
    }

    /// A fresh world-writable folder for one state.
    fs::path Folder(const std::string& name) {
        fs::path dir = base / name;
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);
        return dir;
    }

    /// Runs `check` for every state, in a child as another user (and on a small disk for the
    /// full one), with `at` in the state's folder made as the state says.
    void ForEachState(const char* file, const std::string& text,
                      const std::function<void(const State&, const fs::path& dir, const fs::path& at,
                                               SmallDisk how, Findings& found)>& check) {
        for (const State& state : States()) {
            SCOPED_TRACE(state.name);
            std::string folder = state.name;
            std::replace(folder.begin(), folder.end(), ' ', '_');
            const fs::path dir = Folder(std::string(file) + "_" + folder);
            const fs::path at = dir / file;
            test::ChildOptions options;
            // Root gets no room on a full tmpfs either, and a file size limit holds for it too.
            options.otherUser = !state.fullDisk;
            if (state.fullDisk) options.diskAt = dir;
            const std::string said = test::InChild(
                options, [&] { state.make(dir, at, text); },
                [&](SmallDisk how) {
                    Findings found;
                    // Permissions hold only for a user other than root.
                    found.Expect(state.fullDisk || ::geteuid() != 0, "the body runs as root");
                    check(state, dir, at, how, found);
                    return found.text();
                });
            EXPECT_EQ(said, "");
        }
    }

    fs::path base;
};

/// The reason a full disk gives: no space on the tmpfs, or the file size limit standing in.
std::string FullDiskReason(SmallDisk how) {
    return how == SmallDisk::Tmpfs ? "No space left on device" : "File too large";
}

TEST_F(FileStates, TheLoaderSaysWhatIsWrongWithTheScenePath) {
    ForEachState("scene.json", kScene,
                 [](const State& state, const fs::path&, const fs::path& at, SmallDisk, Findings& found) {
                     Runner runner;
                     Scene scene("s", -1);
                     if (state.name == std::string("a link that leads nowhere")) {
                         try {
                             LoadSceneFile(at, scene);
                             found.Expect(false, "a scene behind a link that leads nowhere loaded");
                         } catch (const SceneFileError& e) {
                             found.Expect(Has(e.what(), "is a symbolic link that leads nowhere"), e.what());
                         }
                         return;
                     }
                     if (state.name == std::string("a read-only folder") || state.fullDisk) {
                         // Only writing is refused there: the file reads.
                         try {
                             LoadSceneFile(at, scene);
                             found.Expect(scene.rootCount() == 1, "not the scene of the file");
                         } catch (const SceneFileError& e) {
                             found.Expect(false, e.what());
                         }
                         return;
                     }
                     try {
                         LoadSceneFile(at, scene);
                         found.Expect(false, "loaded");
                     } catch (const SceneFileError& e) {
                         found.Expect(Has(e.what(), at.generic_string()) && Has(e.what(), state.reason),
                                      e.what());
                     }
                 });
}

TEST_F(FileStates, ThePreferenceStoreKeepsWhatItFindsAndSaysWhyItStoresNothing) {
    ForEachState(
        "prefs.json", kPrefs,
        [](const State& state, const fs::path& dir, const fs::path& at, SmallDisk how, Findings& found) {
            Runner runner;
            const std::string name = state.name;
            const std::string before = Read(at);
            PrefFile prefs;
            prefs.Open(at.string());
            prefs.SetInt("level", 9);
            const std::string log = runner.log.lines.empty() ? "" : runner.log.lines.front().text;
            if (name == "a link that leads nowhere") {
                found.Expect(prefs.writeError().empty(), prefs.writeError());
                found.Expect(fs::is_symlink(fs::symlink_status(at)), "the link was replaced");
                found.Expect(Has(Read(dir / "made.json"), "\"level\": 9"), "not stored through the link");
                return;
            }
            if (name == "a read-only folder" || state.fullDisk) {
                const std::string reason = state.fullDisk ? FullDiskReason(how) : state.reason;
                found.Expect(prefs.GetInt("level") == 9, "the game goes on with what it stored");
                found.Expect(Has(prefs.writeError(), reason), "write error: " + prefs.writeError());
                found.Expect(Read(at) == before, "the file changed: " + Read(at));
                found.Expect(Others(dir, {"prefs.json", "fill"}).empty(), "a temporary file was left behind");
                return;
            }
            // A loop, a folder, a device, a pipe, a file that cannot be read: reported once with the
            // reason, left as it is, and nothing stored; the game plays on from the defaults.
            found.Expect(Has(log, at.string()) && Has(log, state.reason) && Has(log, "left as it is"),
                         "log: " + log);
            found.Expect(prefs.GetInt("level") == 9, "the set value is kept in memory");
            found.Expect(Has(prefs.writeError(), state.reason), "write error: " + prefs.writeError());
            found.Expect(Others(dir, {"prefs.json", "other"}).empty(),
                         "something was made beside it (kept aside?)");
            if (name == "a file without read permission") {
                struct stat st;
                found.Expect(::lstat(at.c_str(), &st) == 0 && (st.st_mode & 0777) == 0, "its mode changed");
            }
            found.Expect(Read(at) == before, "the file changed");
        });
}

TEST_F(FileStates, TheDesignTimeSaveWritesWholeOrNotAtAllAndSaysWhy) {
    ForEachState(
        "level.json", "{\"objects\": []}\n",
        [](const State& state, const fs::path& dir, const fs::path& at, SmallDisk how, Findings& found) {
            Runner runner;
            // The scene comes from a file elsewhere; saving it over the path in this state.
            const fs::path source = dir.parent_path() / (dir.filename().string() + "_source.json");
            const std::string name = state.name;
            Scene scene("s", -1);
            try {
                LoadSceneText(kScene, source.string(), scene);
            } catch (const SceneFileError& e) {
                found.Expect(false, e.what());
                return;
            }
            std::error_code ec;
            const bool regular = fs::is_regular_file(at, ec);
            const std::string before = regular ? Read(at) : "";
            std::string error;
            try {
                SaveSceneFile(scene, at);
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (name == "a link that leads nowhere") {
                found.Expect(error.empty(), error);
                found.Expect(fs::is_symlink(fs::symlink_status(at)), "the link was replaced by a file");
                found.Expect(Has(Read(dir / "made.json"), "\"name\": \"Kept\""),
                             "not written through the link");
                return;
            }
            const std::string reason = state.fullDisk ? FullDiskReason(how) : state.reason;
            found.Expect(Has(error, at.generic_string()) && Has(error, reason), "error: " + error);
            if (regular) found.Expect(Read(at) == before, "the file changed");
            found.Expect(Others(dir, {"level.json", "other", "fill"}).empty(),
                         "a temporary file was left behind");
        });
}

// --- Every path the program takes ---------------------------------------------------------

struct Outcome {
    int code = -1; ///< The exit code; -1 when the program died of a signal or hung.
    std::string err;
};

/// The built program with `args`, killed after 30 s (a read that waits on a pipe hangs).
Outcome Program(const std::vector<std::string>& args) {
    const fs::path errFile = fs::temp_directory_path() / ("sc_states_err_" + std::to_string(::getpid()));
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(SC_APP_EXE)};
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SC_APP_EXE, argv.data());
        ::_exit(127);
    }
    Outcome o;
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 3000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            o.err = "(hung)";
            return o;
        }
        ::usleep(10000);
    }
    if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
    o.err += Read(errFile);
    fs::remove(errFile);
    return o;
}

/// A scenes folder of the smallest game: a loader that places one template.
void SmallGame(const fs::path& dir) {
    fs::create_directories(dir / "templates" / "parts");
    Write(dir / "build.json", R"({"scenes": [{"name": "Loader", "file": "loader.json"}]})");
    Write(dir / "loader.json", R"({"objects": [{"template": "parts/p.json"}]})");
    Write(dir / "templates" / "parts" / "p.json", R"({"object": {"name": "P"}})");
    Write(dir / "input.json", "[]");
}

/// Where a path of the program goes, and the command line that uses it.
struct Slot {
    const char* what;
    /// The path put in each state, given the game's folder.
    std::function<fs::path(const fs::path& game)> path;
    std::function<std::vector<std::string>(const fs::path& game, const fs::path& at)> args;
    /// Exit code when the path works (a link that leads nowhere to a file that may be made).
    int worksWhenMade = -1;
    /// A folder, not a file: the words for what stands in its place are a folder's.
    bool folder = false;
};

std::vector<Slot> Slots() {
    auto run = [](const fs::path& game, std::vector<std::string> more) {
        std::vector<std::string> a{"--scenes", game.string(), "run", "--frames", "2"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    return {
        {"the preference file a run keeps", [](const fs::path& g) { return g / "prefs.json"; },
         [run](const fs::path& g, const fs::path& at) {
             return run(g, {"--prefs", at.string(), "--keep-prefs"});
         },
         0},
        {"the input script", [](const fs::path& g) { return g / "input.json"; },
         [run](const fs::path& g, const fs::path& at) {
             return run(g, {"--input", at.string()});
         }},
        {"the report", [](const fs::path& g) { return g / "report.json"; },
         [run](const fs::path& g, const fs::path& at) {
             return run(g, {"--report", at.string()});
         },
         0},
        {"the scenes folder", [](const fs::path& g) { return g.parent_path() / "scenes-folder"; },
         [](const fs::path&, const fs::path& at) {
             return std::vector<std::string>{"--scenes", at.string(), "run", "--frames", "2"};
         },
         -1, true},
        {"the build list", [](const fs::path& g) { return g / "build.json"; },
         [run](const fs::path& g, const fs::path&) { return run(g, {}); }},
        {"a scene the build list names", [](const fs::path& g) { return g / "loader.json"; },
         [run](const fs::path& g, const fs::path&) { return run(g, {}); }},
        {"a template", [](const fs::path& g) { return g / "templates" / "parts" / "p.json"; },
         [run](const fs::path& g, const fs::path&) { return run(g, {}); }},
        {"the templates a scene check walks",
         [](const fs::path& g) { return g / "templates" / "parts" / "p.json"; },
         [](const fs::path& g, const fs::path&) {
             return std::vector<std::string>{"--scenes", g.string(), "scene", "check"};
         }},
        {"the file of a design-time command", [](const fs::path& g) { return g / "loader.json"; },
         [](const fs::path&, const fs::path& at) {
             return std::vector<std::string>{"scene", "command", at.string(), "P", "Transform", "X"};
         }},
    };
}

TEST_F(FileStates, EveryPathTheProgramTakesSaysWhatIsWrongWithItAndNeverAborts) {
    struct PathState {
        const char* name;
        std::function<void(const fs::path& at)> make;
        const char* reason;
        bool made; ///< A file may be made there (the path works for writing).
    };
    const PathState states[] = {
        {"a loop of links",
         [](const fs::path& at) {
             fs::remove_all(at);
             fs::create_symlink(at.string() + ".b", at);
             fs::create_symlink(at, at.string() + ".b");
         },
         "Too many levels of symbolic links", false},
        {"a link that leads nowhere",
         [](const fs::path& at) {
             fs::remove_all(at);
             fs::create_symlink(at.string() + ".gone", at);
         },
         "leads nowhere", true},
        {"a folder in place",
         [](const fs::path& at) {
             fs::remove_all(at);
             fs::create_directory(at);
         },
         "is a folder, not a file", false},
        {"a device in place",
         [](const fs::path& at) {
             fs::remove_all(at);
             // A device node of its own (root may make one), else a link to the system's.
             if (::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) fs::create_symlink("/dev/zero", at);
         },
         "is a device, not a file", false},
        {"a pipe in place",
         [](const fs::path& at) {
             fs::remove_all(at);
             ::mkfifo(at.c_str(), 0666);
         },
         "pipe", false},
    };
    for (const Slot& slot : Slots()) {
        for (const PathState& state : states) {
            SCOPED_TRACE(std::string(slot.what) + ", " + state.name);
            const fs::path game = Folder("game");
            SmallGame(game);
            const fs::path at = slot.path(game);
            state.make(at);
            const Outcome o = Program(slot.args(game, at));
            EXPECT_EQ(o.err.find("terminate called"), std::string::npos) << o.err;
            const bool written = slot.worksWhenMade >= 0 && state.made;
            // The report is a stream: a device takes it as /dev/stdout would. An input script
            // may come through a pipe (`--input <(...)`): one nobody writes to reads empty.
            const std::string what = slot.what, name = state.name;
            const bool streamed = what == "the report" && name == "a device in place";
            const bool piped = what == "the input script" && name == "a pipe in place";
            if (written || streamed) {
                EXPECT_EQ(o.code, slot.worksWhenMade) << o.err;
            } else if (slot.folder && name == "a folder in place") {
                EXPECT_EQ(o.code, 2) << o.err; // an empty scenes folder
                EXPECT_NE(o.err.find("build list not found"), std::string::npos) << o.err;
            } else if (slot.folder && name != "a loop of links" && name != "a link that leads nowhere") {
                EXPECT_EQ(o.code, 2) << o.err;
                EXPECT_NE(o.err.find(at.string() + " is a " +
                                     (name == "a pipe in place" ? "pipe" : "device") + ", not a folder"),
                          std::string::npos)
                    << o.err;
            } else if (piped) {
                EXPECT_EQ(o.code, 2) << o.err;
                EXPECT_NE(o.err.find(at.string() + ":1: not valid JSON"), std::string::npos) << o.err;
            } else {
                EXPECT_TRUE(o.code == 1 || o.code == 2) << o.code << ": " << o.err;
                EXPECT_NE(o.err.find(at.filename().string()), std::string::npos)
                    << "the path is not named: " << o.err;
                EXPECT_NE(o.err.find(state.reason), std::string::npos) << o.err;
            }
            fs::remove_all(game);
        }
    }
}

TEST_F(FileStates, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
    // Made real for a user other than root, who passes every permission.
    for (const Slot& slot : Slots()) {
        if (std::string(slot.what) == "the report") continue; // written, never read
        SCOPED_TRACE(slot.what);
        const fs::path game = Folder("game");
        SmallGame(game);
        const fs::path at = slot.path(game);
        if (slot.folder)
            SmallGame(at); // a folder that may not be looked into
        else if (!fs::exists(at))
            Write(at, "{}");
        fs::permissions(at, fs::perms::none);
        const std::string said = test::InChild(
            {}, [] {},
            [&](SmallDisk) {
                Findings found;
                const Outcome o = Program(slot.args(game, at));
                found.Expect(o.code == 1 || o.code == 2, "exit " + std::to_string(o.code) + ": " + o.err);
                found.Expect(Has(o.err, at.filename().string()) && Has(o.err, "Permission denied"), o.err);
                return found.text();
            });
        EXPECT_EQ(said, "");
        fs::permissions(at, fs::perms::all);
        fs::remove_all(game);
        fs::remove_all(at);
    }
}

} // namespace
} // namespace sc
