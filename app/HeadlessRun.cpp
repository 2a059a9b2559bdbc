// Headless runs and the demo (see HeadlessRun.hpp).
//
// Everything a run needs is read and checked before the first frame (arguments, the build
// list, the input script, the preference values), so a bad argument never leaves a run done
// half-way. The run itself uses only the simulated clock and the seeded generator, which
// makes the report the same for the same arguments.
#include "app/HeadlessRun.hpp"

#include "app/GameEngine.hpp"
#include "app/Rendering.hpp"
#include "app/Summary.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/core/Runner.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/RunReport.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace sc {

namespace fs = std::filesystem;

bool ParseSeed(std::string_view text, std::uint64_t& seed) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    seed = value;
    return true;
}

std::string SeedProblem(std::string_view text) {
    return "--seed must be a whole number from 0 to 18446744073709551615, found '" + ShownText(text, 40) +
           "'";
}

std::string FindScenesDir(const std::string& dir) {
    if (!dir.empty()) return dir;
    std::error_code ec;
    if (fs::is_regular_file("scenes/build.json", ec)) return "scenes";
    return SC_DEFAULT_SCENES_DIR;
}

namespace {

struct ScreenSize {
    int width, height;
};

ScreenSize ParseScreen(const std::string& text) {
    static const std::regex kForm(R"(([0-9]{1,5})x([0-9]{1,5}))");
    std::smatch m;
    if (!std::regex_match(text, m, kForm))
        throw UsageError("--screen must be WIDTHxHEIGHT in pixels, such as 1080x1920; found '" + text + "'");
    ScreenSize s{std::stoi(m[1]), std::stoi(m[2])};
    if (s.width < 1 || s.height < 1 || s.width > 16384 || s.height > 16384)
        throw UsageError("--screen sizes run from 1 to 16384 pixels; found '" + text + "'");
    return s;
}

/// The stored values a run starts from: {"level": 3, ...}. Read only, so that a run never
/// changes its own input and repeats exactly. With `keep`, a file that is not there yet starts
/// the run empty (its first store makes it); every other problem is refused before the run.
std::map<std::string, int> ReadPrefsFile(const std::string& path, bool keep) {
    std::map<std::string, int> out;
    PrefProblem problem;
    // A pipe serves as well as a file for values that are only read (`--prefs <(...)`).
    if (!PrefFile::Load(path, out, problem, !keep) && !(keep && problem.kind == PrefProblem::Kind::Missing))
        throw UsageError(ShownText(path, 200) + (problem.line ? ":" + std::to_string(problem.line) : "") +
                         ": " + problem.what);
    return out;
}

int ResolveScene(const BuildList& list, const std::optional<std::string>& scene,
                 const std::optional<int>& index) {
    if (scene && index) throw UsageError("give --scene or --build-index, not both");
    if (scene) {
        int i = list.IndexOf(*scene);
        if (i < 0) {
            std::string names;
            for (auto& e : list.entries())
                names += (names.empty() ? "" : ", ") + e.name;
            throw UsageError("no scene named '" + *scene + "' in the build list (" + names + ")");
        }
        return i;
    }
    int i = index.value_or(0);
    if (i < 0 || i >= list.size())
        throw UsageError("--build-index " + std::to_string(i) + " is outside the build list (0 to " +
                         std::to_string(list.size() - 1) + ")");
    return i;
}

/// Writes the report `text` to `path`; false with the reason when any part of it fails. A file
/// is replaced whole (through a link, keeping its mode); a device or a pipe that someone reads
/// (`--report /dev/stdout`) is written as a stream, and a pipe that nobody reads is refused
/// rather than waited on.
bool WriteText(const std::string& path, const std::string& text, std::string& why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return WriteFileAtomically(path, text, why);
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENXIO ? "is a pipe that nobody reads" : std::strerror(errno);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::string LastError(const Runner& runner) {
    for (auto it = runner.log.lines.rbegin(); it != runner.log.lines.rend(); ++it)
        if (it->error) return it->text;
    return "the scene could not be loaded";
}

/// Everything a run needs, checked.
struct Prepared {
    BuildList list;
    int index = 0;
    ScreenSize screen{1080, 1920};
    std::map<std::string, int> prefs;
    int shotFrame = 0;
};

Prepared Prepare(const RunOptions& o) {
    if (o.frames < 0) throw UsageError("--frames must be 0 or more");
    if (!(o.dt > 0) || !std::isfinite(o.dt) || o.dt > 10)
        throw UsageError("--dt must be a number of seconds above 0 and at most 10");
    Prepared p;
    p.screen = ParseScreen(o.screen);
    try {
        p.list = BuildList::Read(FindScenesDir(o.scenesDir));
    } catch (const SceneFileError& e) {
        throw UsageError(e.what());
    }
    p.index = ResolveScene(p.list, o.scene, o.buildIndex);
    if (o.keepPrefs && o.prefsFile.empty()) throw UsageError("--keep-prefs needs --prefs FILE");
    if (!o.prefsFile.empty()) p.prefs = ReadPrefsFile(o.prefsFile, o.keepPrefs);
    p.shotFrame = o.screenshotFrame.value_or(o.frames);
    if (o.screenshotFrame && o.screenshotFile.empty())
        throw UsageError("--screenshot-frame needs --screenshot");
    if (p.shotFrame < 0 || p.shotFrame > o.frames)
        throw UsageError("--screenshot-frame must lie from 0 to the number of frames (" +
                         std::to_string(o.frames) + ")");
    return p;
}

} // namespace

int RunScripted(const RunOptions& o, const std::vector<ScriptedInput>& input, const char* verb,
                std::ostream& out, std::ostream& err) {
    Prepared p;
    try {
        p = Prepare(o);
    } catch (const UsageError& e) {
        err << "slingcube " << verb << ": " << e.what() << "\n";
        return 2;
    }

    Runner runner(o.seed);
    PrepareGameEngine(runner);
    if (o.keepPrefs) {
        runner.prefs.Open(o.prefsFile); // already checked above: it reads clean or is absent
    } else {
        for (auto& [key, value] : p.prefs)
            runner.prefs.SetInt(key, value); // in memory: the store has no file
    }
    p.list.Install(runner);
    SetScreenSize(p.screen.width, p.screen.height);

    // One offscreen renderer serves the screenshot and the timed frames. --stats renders
    // every frame, since a frame's cost on a phone is mostly drawing; without a GL context
    // it still times the steps, and says so, rather than fail a run that needs no pixels.
    std::unique_ptr<OffscreenRenderer> renderer;
    if (!o.screenshotFile.empty() || o.stats) {
        try {
            renderer = std::make_unique<OffscreenRenderer>(p.screen.width, p.screen.height);
        } catch (const std::exception& e) {
            if (!o.screenshotFile.empty()) {
                err << "slingcube " << verb << ": no offscreen rendering for --screenshot: " << e.what()
                    << "\n";
                return 1;
            }
            err << "slingcube " << verb << ": no offscreen rendering (" << e.what()
                << "); --stats times the steps only\n";
        }
    }
    const bool timeRendering = o.stats && renderer;
    bool shotTaken = false, shotFailed = false;
    std::string shotError;
    auto shoot = [&] {
        shotTaken = true;
        shotFailed = !renderer->Shoot(o.screenshotFile, shotError);
    };
    if (renderer) {
        runner.render = [&] {
            if (!o.screenshotFile.empty() && static_cast<int>(runner.time.frameCount) == p.shotFrame)
                shoot(); // renders, and its read-back waits for the GPU
            else if (timeRendering)
                renderer->Render();
        };
    }
    if (!o.screenshotFile.empty() && p.shotFrame == 0) {
        if (!runner.LoadSceneNow(p.index)) {
            err << "slingcube " << verb << ": " << LastError(runner) << "\n";
            return 1;
        }
        shoot();
    }
    if (runner.sceneLoads().empty() && !runner.LoadSceneNow(p.index)) {
        err << "slingcube " << verb << ": " << LastError(runner) << "\n";
        return 1;
    }
    // Runs that draw can show the debug overlay (F1 in the input script), as the window can.
    if (renderer) AddDebugOverlay();

    const float dt = static_cast<float>(o.dt);
    std::vector<double> frameMs;
    if (o.stats) frameMs.reserve(static_cast<std::size_t>(o.frames));
    std::size_t next = 0;
    for (int f = 1; f <= o.frames; ++f) {
        while (next < input.size() && input[next].frame <= static_cast<std::uint64_t>(f))
            runner.input.Push(input[next++].event);
        auto start = std::chrono::steady_clock::now();
        runner.Step(dt); // with the render step when timing rendering
        if (o.stats)
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    runner.EndPlay();

    int code = 0;
    if (!o.screenshotFile.empty() && (!shotTaken || shotFailed)) {
        err << "slingcube " << verb << ": could not write the screenshot " << ShownText(o.screenshotFile, 200)
            << ": " << (shotTaken ? shotError : "its frame was never rendered") << "\n";
        code = 1;
    }
    if (o.reportFile.empty()) {
        out << "slingcube " << verb << ": ";
        PrintSummary(runner, o.frames, o.dt, o.seed, out);
    } else {
        std::string report = RunReportJson(runner, static_cast<std::uint64_t>(o.frames));
        if (o.reportFile == "-") {
            out << report;
        } else if (std::string why; !WriteText(o.reportFile, report, why)) {
            err << "slingcube " << verb << ": could not write the report " << ShownText(o.reportFile, 200)
                << ": " << why << "\n";
            code = 1;
        }
    }
    if (o.keepPrefs && !runner.prefs.writeError().empty()) {
        err << "slingcube " << verb << ": could not write the preference file " << runner.prefs.writeError()
            << "\n";
        code = 1;
    }
    if (o.stats) {
        if (frameMs.empty())
            out << "median frame time: no frames run\n";
        else if (timeRendering)
            out << "median frame time (step + render, " << p.screen.width << "x" << p.screen.height
                << " offscreen GL on " << renderer->RendererName()
                << "): " << DescribeFrameTimes(SummariseFrameTimes(frameMs)) << "\n";
        else
            out << "median frame time (step only, no rendering): "
                << DescribeFrameTimes(SummariseFrameTimes(frameMs), false) << "\n";
    }
    return code;
}

int RunHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
    std::vector<ScriptedInput> input;
    if (!o.inputFile.empty()) {
        try {
            input = ReadInputScript(o.inputFile);
        } catch (const InputScriptError& e) {
            err << "slingcube run: " << e.what() << "\n";
            return 2;
        }
        // A script longer than the run plays its first part, as a shorter recording would.
        const std::uint64_t lastScripted = input.empty() ? 0 : input.back().frame;
        const auto frames = static_cast<std::uint64_t>(std::max(o.frames, 0));
        if (std::size_t left = SplitAtFrame(input, frames))
            err << "slingcube run: " << left << " input event" << (left == 1 ? "" : "s") << " after frame "
                << frames << " left unplayed (the script goes on to frame " << lastScripted << ")\n";
    }
    return RunScripted(o, input, "run", out, err);
}

std::vector<ScriptedInput> DemoThrow() {
    // One second to settle, then a 0.6 s drag of 500 pixels straight down from the middle
    // of the screen, released 0.2 s later: a throw up the screen, away from the camera.
    std::vector<ScriptedInput> in;
    const Vec2 start{540, 900};
    in.push_back({60, {InputEvent::Type::PointerPress, start, 0, 0}});
    for (int i = 1; i <= 36; ++i)
        in.push_back(
            {static_cast<std::uint64_t>(60 + i),
             {InputEvent::Type::PointerMove, start - Vec2{0, 500.0f * static_cast<float>(i) / 36}, 0, 0}});
    in.push_back({108, {InputEvent::Type::PointerRelease, start - Vec2{0, 500}, 0, 0}});
    return in;
}

int RunDemo(const DemoOptions& d, std::ostream& out, std::ostream& err) {
    RunOptions o;
    o.scenesDir = d.scenesDir;
    o.buildIndex = 0; // the loader, which forwards to the first level on a fresh store
    o.frames = d.frames;
    o.seed = d.seed;
    const std::uint64_t last = static_cast<std::uint64_t>(std::max(d.frames, 0));
    // The scenes folder may hold a whole played level (demo_input.json: level 1 won, then the
    // next-level button); otherwise the demo makes one throw.
    std::vector<ScriptedInput> input;
    const fs::path played = fs::path(FindScenesDir(d.scenesDir)) / "demo_input.json";
    std::error_code ec;
    if (fs::exists(played, ec)) {
        try {
            // A shorter demo plays the first part of the script.
            input = ReadInputScript(played.string());
            SplitAtFrame(input, last);
        } catch (const InputScriptError& e) {
            err << "slingcube demo: " << e.what() << "\n";
            return 2;
        }
    } else {
        for (auto& e : DemoThrow())
            if (e.frame <= last) input.push_back(e);
    }
    return RunScripted(o, input, "demo", out, err);
}

} // namespace sc
