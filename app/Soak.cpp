// The soak run (see HeadlessRun.hpp): the game as a long, careless player meets it.
//
// Input is random but repeatable (its own generator, seeded): presses anywhere on the screen,
// drags and releases (throws, button presses, the restart button), and now and then the keys
// the game knows. Every `framesPerLevel` frames the soak does what the next-level panel does:
// it stores the next level and loads the loader, so that every level is played in turn and
// every load goes through the loader. Any error line counts as a fault, as does resident
// memory that keeps growing once every level has been loaded once.
#include "app/GameEngine.hpp"
#include "app/HeadlessRun.hpp"
#include "app/Rendering.hpp"

#include "platform/core/Prefs.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SC_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SC_SOAK_ASAN 1
#endif
#endif
#if SC_SOAK_ASAN
// The sanitizer runtime's count of live heap bytes (its header ships with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace sc {

namespace {

constexpr float kWidth = 1080, kHeight = 1920;
constexpr float kDt = 1.0f / 60.0f;

/// Bytes the program holds on the heap now, in megabytes. Under AddressSanitizer the
/// allocator's own count (freed blocks wait in its quarantine and would look like growth).
double HeapMb() {
#if SC_SOAK_ASAN
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
#endif
}

/// Resident memory of this process in megabytes (0 when it cannot be read).
double ResidentMb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

/// The most memory this process ever held resident, in megabytes: the kernel's high-water
/// mark, which no sampling between frames can miss (0 when it cannot be read).
double PeakResidentMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "VmHWM: %lu kB", &kb) == 1;
    std::fclose(f);
    return found ? double(kb) / 1024.0 : 0;
}

/// The random player: holds the pointer for a while, drags it about, lets go.
class CarelessPlayer {
public:
    explicit CarelessPlayer(std::uint64_t seed) : gen_(seed) {}

    void Frame(InputState& input) {
        if (!held_ && Chance(0.04)) {
            at_ = {Uniform(0, kWidth), Uniform(0, kHeight)};
            input.Push({InputEvent::Type::PointerPress, at_, 0, 0});
            held_ = true;
        } else if (held_) {
            if (Chance(0.7)) {
                at_ = at_ + Vec2{Uniform(-60, 60), Uniform(-90, 60)};
                input.Push({InputEvent::Type::PointerMove, at_, 0, 0});
            }
            if (Chance(0.06)) {
                input.Push({InputEvent::Type::PointerRelease, at_, 0, 0});
                held_ = false;
            }
        }
        if (keyDown_) {
            input.Push({InputEvent::Type::KeyRelease, {}, 0, keyDown_});
            keyDown_ = 0;
        } else if (Chance(0.004)) {
            static const int kKeys[] = {'r', ' ', 27, 'a', '1'};
            keyDown_ = kKeys[std::uniform_int_distribution<int>(0, 4)(gen_)];
            input.Push({InputEvent::Type::KeyPress, {}, 0, keyDown_});
        }
    }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(gen_) < p; }
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen_); }

    std::mt19937_64 gen_;
    bool held_ = false;
    Vec2 at_{};
    int keyDown_ = 0;
};

} // namespace

int RunSoak(const SoakOptions& o, std::ostream& out, std::ostream& err) {
    BuildList list;
    try {
        list = BuildList::Read(FindScenesDir(o.scenesDir));
    } catch (const SceneFileError& e) {
        err << "slingcube soak: " << e.what() << "\n";
        return 2;
    }
    if (list.size() < 2) {
        err << "slingcube soak: the build list holds no level after the loader\n";
        return 2;
    }
    if (o.framesPerLevel < 1) {
        err << "slingcube soak: --frames-per-level must be 1 or more\n";
        return 2;
    }

    Runner runner(o.seed);
    PrepareGameEngine(runner);
    SetScreenSize(int(kWidth), int(kHeight));
    list.Install(runner);
    // The count and the first lines are kept here; the log itself stays short.
    runner.log.maxLines = 1000;
    std::uint64_t errors = 0;
    std::vector<std::string> firstErrors;
    runner.log.sink = [&](const LogLine& l) {
        if (!l.error) return;
        ++errors;
        if (firstErrors.size() < 10)
            firstErrors.push_back("frame " + std::to_string(l.frame) + ": " + l.text);
    };

    const auto start = std::chrono::steady_clock::now();
    if (!runner.LoadSceneNow(0)) {
        err << "slingcube soak: the loader could not be loaded\n";
        return 1;
    }
    const double firstLoadMb = HeapMb(), firstResidentMb = ResidentMb();
    double roundMb = 0, peakMb = firstLoadMb;
    std::set<int> levelsSeen;
    CarelessPlayer player(o.seed);
    const int levels = list.size() - 1;
    int next = 1;
    for (std::uint64_t f = 1; f <= o.frames; ++f) {
        if (f % std::uint64_t(o.framesPerLevel) == 0) {
            // What the next-level panel does: store the next level, back to the loader.
            next = next % levels + 1;
            runner.prefs.SetInt("level", next);
            Scenes::Load(0);
        }
        player.Frame(runner.input);
        runner.Step(kDt);
        const int active = runner.activeScene().buildIndex();
        if (active > 0 && levelsSeen.insert(active).second && int(levelsSeen.size()) == levels)
            roundMb = HeapMb(); // every level has been loaded once: memory is warm from here
        // After every frame: a level's load or its heaviest moments last a frame or two.
        peakMb = std::max(peakMb, HeapMb());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double endMb = HeapMb(), endResidentMb = ResidentMb();

    std::map<std::string, int> loads;
    for (auto& l : runner.sceneLoads())
        ++loads[l.name];
    out << "slingcube soak: " << o.frames << " frames (seed " << o.seed << ") in " << seconds << " s, "
        << (seconds > 0 ? double(o.frames) / seconds : 0) << " frames per second\n";
    out << "Scene loads: " << runner.sceneLoads().size() << " (";
    bool firstName = true;
    for (auto& [name, n] : loads) {
        out << (firstName ? "" : ", ") << name << " " << n;
        firstName = false;
    }
    out << ")\n";
    // Until every level was loaded once the heap is still growing into its working size, and
    // there is no warm figure to give.
    char warm[96];
    if (int(levelsSeen.size()) < levels)
        std::snprintf(warm, sizeof warm, "not every level was loaded (%zu of %d)", levelsSeen.size(), levels);
    else
        std::snprintf(warm, sizeof warm, "%.2f MB once every level was loaded", roundMb);
    char memory[400];
    std::snprintf(
        memory, sizeof memory,
        "Heap in use: %.2f MB after the first load, %s, %.2f MB at the end, at most %.2f MB "
        "after any frame; resident %.1f MB after the first load, %.1f MB at the end, peak %.1f MB\n",
        firstLoadMb, warm, endMb, peakMb, firstResidentMb, endResidentMb, PeakResidentMb());
    out << memory;
    out << "Error lines: " << errors << "\n";
    for (auto& line : firstErrors)
        out << "  " << line << "\n";

    int code = 0;
    if (errors > 0) code = 1;
    if (int(levelsSeen.size()) < levels) {
        err << "slingcube soak: only " << levelsSeen.size() << " of " << levels
            << " levels were played; give more frames\n";
        code = 1;
    } else if (endMb - roundMb > o.memoryGrowthMb) {
        err << "slingcube soak: the heap grew by " << endMb - roundMb << " MB after every level was loaded\n";
        code = 1;
    }
    return code;
}

} // namespace sc
