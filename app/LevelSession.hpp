// A level played headless as `slingcube run --scene LEVEL --prefs {"level": k}` plays it, one
// throw at a time: the solver's view of the game. A throw is laid out as the pointer events a
// player's finger makes (a press on the screen, a drag back over five frames, the release), and
// the session steps the game frame by frame until the cube rests or the attempt ends, noting
// what a search needs to know about it.
#pragma once

#include "app/InputScript.hpp"
#include "platform/core/Math.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sc {

class BuildList;

/// The scene cannot be solved: not a level, no player, or it did not load.
class NotALevel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A throw as the solver chooses it.
struct ThrowAim {
    float angle = 0;    ///< Degrees on the ground plane: 0 along +z (up the field), 90 along +x.
    float strength = 1; ///< Share of the strongest throw, above 0 and at most 1.
    int delay = 0;      ///< Frames waited after the rest before the press.
    /// Not 0: every point of the drag moved to a neighbour on the touch grid (seeded by it),
    /// as a finger moves it.
    std::uint32_t jitter = 0;
};

enum class ThrowEnd : std::uint8_t {
    Rest,      ///< The cube came to rest (or moved on past the wait) with the level still on.
    Won,       ///< The level stored the next one.
    Failed,    ///< The cube fell, exploded or the level reloaded.
    Error,     ///< The game logged an error line.
    Offscreen, ///< The drag does not fit on the screen.
};

/// What became of one throw. Plain data: it crosses a pipe between processes.
struct ThrowOutcome {
    static constexpr int kMaxEvents = 8;
    struct Event {
        std::uint32_t frame;
        std::uint8_t kind; ///< 0 press, 1 move, 2 release.
        float x, y;
    };

    ThrowEnd end = ThrowEnd::Rest;
    std::int32_t number = 0;     ///< The player's number afterwards.
    std::int32_t chain = 0;      ///< Most absorptions in this throw (2 and more show the banner).
    bool bounced = false;        ///< Touched something standing above the ground.
    float closest = 0;           ///< Closest approach to the throw's goal (0 once it was reached).
    float toNext = 0;            ///< Distance at rest to the next goal.
    Vec3 rest{};                 ///< Where the cube came to rest.
    std::uint32_t restFrame = 0; ///< The frame it rested in (the next throw may press after it).
    std::int32_t eventCount = 0;
    Event events[kMaxEvents]{};
    char error[160]{}; ///< The error line, for ThrowEnd::Error.

    bool Alive() const { return end == ThrowEnd::Rest || end == ThrowEnd::Won; }
};

/// One level, loaded and played in this process.
class LevelSession {
public:
    /// Loads build scene `index` of `list` with the stored level `index`, at the default
    /// 1080 x 1920 screen and 1/60 s frames. Throws NotALevel when it has no LevelSystem with
    /// an entry for that stored level, no player cube to throw, or does not load.
    /// `watchBounces` adds a behaviour to the player's cube that notes its bounces (a plain
    /// run, as `slingcube run` plays one, has none).
    LevelSession(const BuildList& list, int index, bool watchBounces = true);
    ~LevelSession();
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    /// Plays `events` (frames from 1) up to and including frame `until`.
    void Replay(const std::vector<ScriptedInput>& events, std::uint64_t until);
    /// Steps until the cube rests, for at least `minFrames`; the frame it rests in.
    std::uint64_t Settle(int minFrames);
    /// The pointer events of `aim` from the next frame on, through the camera as it stands:
    /// every point on the screen, clear of its edges and of the HUD band, on the whole CSS
    /// pixels of a phone's page. Empty when the drag does not fit.
    std::vector<ScriptedInput> Lay(const ThrowAim& aim) const;
    /// Plays a throw's events and the frames after them, until the cube rests, the level is
    /// won or the attempt ends.
    ThrowOutcome Throw(const std::vector<ScriptedInput>& events);

    /// Plays `events` from the next frame on for up to `frames` frames in all: whether the
    /// level was won.
    bool PlayToWin(const std::vector<ScriptedInput>& events, std::uint64_t frames);

    std::uint64_t frame() const { return frame_; }
    /// The player's number now.
    int Number() const;
    /// The number the finish gate bears (the player's number once every cube was absorbed).
    int FinishNumber() const { return finishNumber_; }

    static constexpr float kFrame = 1.0f / 60.0f;

private:
    struct State;
    void Step(const std::vector<ScriptedInput>& events, std::size_t& next);
    bool Won() const;
    bool Failed() const;
    /// Where the cube bearing `number` stands, or the finish gate when none is left; false when
    /// neither exists.
    bool GoalOf(int number, Vec3& at) const;

    std::unique_ptr<State> s_;
    std::uint64_t frame_ = 0;
    int index_ = 0;
    int finishNumber_ = 0;
};

} // namespace sc
