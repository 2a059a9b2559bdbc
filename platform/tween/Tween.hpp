// Tweens: one animation of a value from its current state to a target (EasedTween), or a chain
// of them played one after another (Sequence). The TweenService makes and drives them.
//
// Life of a tween:
//   made     – by the service; settings (ease, loops, relative) may still be changed.
//   started  – at its first update (the service's first per-frame update after it was made
//              in which it is playing): it reads its start value from the target, fixes its
//              loops and relative target, and advances by that update's time step.
//   playing  – writes the eased value on every update until its duration has passed, then
//              writes the target exactly and completes (unless it loops).
//   dead     – completed, killed, or its target went away. A dead tween ignores every
//              setting and control; the handle stays valid and reads IsActive() == false.
//
// Handles are std::shared_ptr: the service holds each tween it drives; whoever keeps a
// handle may keep reading it after it ended. A tween never refers to its service, so
// handles may outlive the service (its destructor kills what it still drives).
//
// Misuse by code (appending a started tween, Update called from inside Update, ...) stops
// the program with a message on stderr; bad timing values are clamped instead.
// Depends on platform/core/Math.hpp and Ease.hpp.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/tween/Ease.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sc {

class TweenService;
class Sequence;

/// How a looping tween begins its next loop.
enum class LoopStyle : std::uint8_t {
    Again,  // from the start value again (the default)
    Mirror, // every second loop plays backwards, from the target to the start
    Onward, // each loop carries on from where the last one ended (sequences: as Again)
};

/// Only the service can make tweens; this tag keeps the constructors out of other hands.
class TweenKey {
    friend class TweenService;
    TweenKey() = default;
};

/// Signed turn in degrees from `fromDegrees` to `toDegrees` the shorter way: a target above
/// 360 is first reduced modulo 360, and a turn of more than half a revolution is replaced by
/// the complementary turn in the other direction. Result in [-180, 180]; 350 -> 10 gives +20.
float ShortestTurn(float fromDegrees, float toDegrees);
/// ShortestTurn per axis.
Vec3 ShortestTurn(Vec3 fromEuler, Vec3 toEuler);

class Tween {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    /// Number of plays: -1 (any negative) endless, 0 counts as 1. Keeps the loop style.
    /// Ignored once the tween has started (or its sequence has), and on a dead tween.
    Tween& Repeat(int count);
    /// As Repeat(count), also setting how each next loop begins.
    Tween& Repeat(int count, LoopStyle style);
    /// Called once when the tween completes (its end values written), also by Kill(true);
    /// never on Kill(false) or when the target went away. Replaces an earlier callback; the
    /// callback is released after it ran, so it may capture the tween's own handle.
    /// Inside a sequence it runs each time the sequence passes the tween's end.
    Tween& OnDone(std::function<void()> callback);

    /// Stops advancing where it is. Ignored inside a sequence (pause the sequence).
    void Pause();
    /// Resumes a paused tween. Ignored inside a sequence.
    void Play();
    /// Ends the tween. With `complete` the values first jump to where the tween would end
    /// (the last loop's end; for endless loops the current loop's end) and OnDone runs;
    /// without, they stay where they are. Nothing on a dead tween or one inside a sequence.
    void Kill(bool complete = false);

    /// Not yet completed, killed, or ended because its target went away.
    bool IsActive() const { return !dead_; }
    /// Active and not paused (inside a sequence: the sequence is playing).
    bool IsPlaying() const;
    /// Reached its end naturally or through Kill(true).
    bool IsComplete() const { return complete_; }
    /// Seconds of one loop (a sequence: the sum of its steps, final once it has started).
    float Duration() const { return duration_; }
    /// Loop count as set: -1 for endless.
    int Loops() const { return loops_; }
    LoopStyle GetLoopStyle() const { return loopStyle_; }

protected:
    explicit Tween(float duration);

    /// False once the animated target is gone; the tween then ends quietly.
    virtual bool Alive() { return true; }
    /// Settings become final here (sequences lay out their steps).
    virtual void Lock() {}
    /// First update: read the start values from the target.
    virtual void Begin() {}
    /// Writes the state `s` seconds into loop `loop`; s in [0, Duration()], already turned
    /// round for the backward legs of a mirrored loop.
    virtual void Render(std::int64_t loop, float s) = 0;
    /// The tween now stands at `s` of loop `loop` without having rendered it (a loop
    /// boundary was crossed, or the enclosing sequence restarted it).
    virtual void Rewound(std::int64_t /*loop*/, float /*s*/) {}
    /// The tween just became dead.
    virtual void Ended() {}

    float duration_;
    int loops_ = 1;
    LoopStyle loopStyle_ = LoopStyle::Again;
    bool locked_ = false;

private:
    friend class TweenService;
    friend class Sequence;

    bool Mirrored(std::int64_t loop) const { return loopStyle_ == LoopStyle::Mirror && (loop & 1) != 0; }
    float LoopToS(std::int64_t loop, float t) const { return Mirrored(loop) ? duration_ - t : t; }
    std::int64_t PlayCount() const { return loops_ > 0 ? loops_ : 1; }
    void LockTree();
    bool Prepare();
    void Advance(float dt);
    void SeekNested(float u);
    void MoveToEnd(bool toEnd);
    void GotoLoop(std::int64_t loop, float t);
    void End(bool complete, bool fire);

    std::int64_t loop_ = 0; // loop being played
    float time_ = 0;        // seconds into loop_, in [0, duration_]
    bool begun_ = false;
    bool paused_ = false;
    bool dead_ = false;
    bool complete_ = false;
    bool nested_ = false;
    Sequence* owner_ = nullptr; // cleared by the sequence's destructor
    std::function<void()> onDone_;
};

/// A tween of one value. Made by the TweenService (To, RotateTo, FadeTo, ...).
class EasedTween : public Tween {
public:
    /// Curve from start to target (default OutQuad). Applies to any live tween, also mid-play.
    EasedTween& SetEase(Ease ease);
    Ease GetEase() const { return ease_; }
    /// With true the given target is an offset from the start value read at the first update.
    /// Ignored once the tween has started, and on a dead tween.
    EasedTween& ByOffset(bool on = true);
    bool IsByOffset() const { return byOffset_; }

    EasedTween& Repeat(int count) { return Tween::Repeat(count), *this; }
    EasedTween& Repeat(int count, LoopStyle style) { return Tween::Repeat(count, style), *this; }
    EasedTween& OnDone(std::function<void()> callback) { return Tween::OnDone(std::move(callback)), *this; }

protected:
    enum class Edge : std::uint8_t { None, Start, End };

    explicit EasedTween(float duration) : Tween(duration) {}
    /// Writes the value at eased progress `progress` of loop `loop`; at an edge the exact
    /// start or target of that loop instead.
    virtual void Apply(std::int64_t loop, float progress, Edge edge) = 0;

    bool byOffset_ = false;

private:
    void Render(std::int64_t loop, float s) final;

    Ease ease_ = kDefaultEase;
};

/// Steps played one after another in the order appended; each step starts from the value the
/// previous one left, because a tween reads its start value when its step begins. Looping a
/// sequence replays its steps from the start values they read the first time. A step whose
/// target goes away is skipped quietly; the sequence goes on.
class Sequence final : public Tween {
public:
    explicit Sequence(TweenKey) : Tween(0.0f) {}
    ~Sequence() override;

    /// Adds `tween` as the next step; the sequence owns it from now on and drives it. The tween
    /// must be fresh (not started, not dead, in no sequence) and the sequence not yet started.
    /// A tween inside a sequence plays once even when set to loop endlessly.
    Sequence& Append(std::shared_ptr<Tween> tween);
    /// Adds a pause of `seconds` (clamped to >= 0) as the next step.
    Sequence& AppendPause(float seconds);
    std::size_t StepCount() const { return steps_.size(); }

    Sequence& Repeat(int count) { return Tween::Repeat(count), *this; }
    Sequence& Repeat(int count, LoopStyle style) { return Tween::Repeat(count, style), *this; }
    Sequence& OnDone(std::function<void()> callback) { return Tween::OnDone(std::move(callback)), *this; }

private:
    enum class StepState : std::uint8_t { Before, Inside, Done, Gone };
    struct Step {
        std::shared_ptr<Tween> tween; // empty for an interval
        float span = 0;               // interval length; tweens: set at Lock
        float start = 0, end = 0;     // seconds into the sequence
        StepState state = StepState::Before;
    };

    void Lock() override;
    void Render(std::int64_t loop, float s) override;
    void Rewound(std::int64_t loop, float s) override;
    void Ended() override;
    void Forward(float s);
    void Backward(float s);
    bool HasAncestor(const Tween* t) const;

    std::vector<Step> steps_;
    float lastS_ = 0;
};

} // namespace sc
