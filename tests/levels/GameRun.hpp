// A run of the game as the app makes one headless: the build list of scenes/, the shared
// generator seeded with 0, the default phone screen and a fixed frame time of 1/60 s, with
// scripted pointer input in the app's input-script format (frames counted from 1 after the
// first scene was loaded). A prefs file makes the stored level survive the run.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sc::test {

inline const std::filesystem::path kScenes = SC_SOURCE_DIR "/scenes";
inline const std::filesystem::path kThrows = SC_SOURCE_DIR "/tests/levels/throws";
constexpr float kFrame = 1.0f / 60.0f;

/// One event of an input script: applied at the start of frame `frame` (1-based).
struct Scripted {
    std::uint64_t frame;
    InputEvent event;
};

/// The number of levels: the scenes of the build list after the loader.
int LevelCount();
/// The throws that win level `level` (its build index): tests/levels/throws/level_NN.json,
/// written by the solver (make levels).
std::filesystem::path ThrowsOf(int level);

/// Reads an input script: [{"frame": N, "pointer": "press" | "move" | "release", "x": px,
/// "y": px}, ...]; a pointer event without x and y happens where the pointer last was.
std::vector<Scripted> ReadScript(const std::filesystem::path& file);

/// Builds input scripts of slingshot throws: press on the ground at `pressPoint`, pull back
/// against the wanted direction over five frames, release, then rest.
class ThrowScript {
public:
    std::vector<Scripted> events;
    std::uint64_t frame = 0; ///< The last frame the script covers so far.
    Vec3 pressPoint{0, 0, 6};

    /// A throw along `direction` (on the ground plane) with a drag of `pull` world units,
    /// seen through the primary camera; `rest` frames follow the release.
    void Throw(Vec3 direction, float pull, int rest);
    /// A click (press, release) at screen pixel `px`.
    void Click(Vec2 px, int rest);
    void Wait(int frames) { frame += static_cast<std::uint64_t>(frames); }
};

class GameRun {
public:
    /// `prefsFile` empty: the stored values live in memory only.
    explicit GameRun(const std::string& prefsFile = {});

    Runner runner;

    /// Loads build scene `index` as the run's first scene.
    void Start(int buildIndex);
    void Step(int frames = 1);
    /// Steps until `done()` holds, at most `maxFrames`; false when it never did.
    template <class F>
    bool StepUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Step();
        return done();
    }
    /// Plays `script` from the next frame on (its frame 1), then `after` frames more.
    void Play(const std::vector<Scripted>& script, int after = 0);
    /// Plays `script`, then steps until the level is won (the stored level is `level` + 1),
    /// for at most `after` frames more: whether it was.
    bool PlayToWin(const std::vector<Scripted>& script, int level, int after = 600);

    /// Queues a pointer event for the next frame at screen pixel `px`.
    void Pointer(InputEvent::Type type, Vec2 px);

    int Stored() const { return runner.prefs.GetInt("level"); }
    Scene& Active() { return runner.activeScene(); }
    int ActiveIndex() { return Active().buildIndex(); }
    int Loads() const { return static_cast<int>(runner.sceneLoads().size()); }
    /// Error lines so far, each also reported as a test failure.
    int Errors() const;
};

/// An object of the active scene by path ("Player/Explosion"), or null.
SceneObject* Find(const std::string& path);
template <class T>
T& Get(const std::string& path) {
    SceneObject* g = Find(path);
    if (!g) throw std::runtime_error("no object '" + path + "' in the active scene");
    T* t = g->Get<T>();
    if (!t) throw std::runtime_error("'" + path + "' carries no " + T::kTypeName);
    return *t;
}

} // namespace sc::test
