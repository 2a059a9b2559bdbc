// The tween service: makes tweens of floats, Vec3s, colours, alphas and rotations through a
// getter and setter pair, and drives every tween it made from one per-frame update.
//
// The engine owns one service and calls Update(scaledDt) once per frame with the frame's
// time step in scaled game time, so tweens stand still while the time scale is 0. A tween
// made during a frame (or inside an Update, from a callback) gets its first update at the
// next Update call.
//
// Liveness: each maker takes a guard, a callable returning bool, asked before every read
// and write. When it answers false the tween ends quietly (no write, no OnDone), so the
// getter and setter may hold raw pointers to a target that the guard vouches for.
// WhileAlive(weak_ptr) and AlwaysAlive are ready-made guards.
//
// Steady state allocates nothing: Update reuses its lists. Making a tween allocates it once.
// Depends on Tween.hpp and platform/core/Math.hpp.
#pragma once

#include "platform/tween/Tween.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace sc {

/// Guard for targets that never go away (or whose lifetime the caller guarantees).
inline constexpr auto AlwaysAlive = [] { return true; };

/// Guard that holds while the object behind `token` exists.
template <class T>
auto WhileAlive(std::weak_ptr<T> token) {
    return [w = std::move(token)] { return !w.expired(); };
}

namespace detail {

// Interpolation of the value types a tween can carry. Unclamped: Back and Elastic eases
// overshoot, and the tween is meant to follow them.
template <class T>
struct TweenMath;

template <>
struct TweenMath<float> {
    static float Lerp(float a, float b, float e) { return a + (b - a) * e; }
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Mul(float a, float s) { return a * s; }
};

template <>
struct TweenMath<Vec3> {
    static Vec3 Lerp(Vec3 a, Vec3 b, float e) { return a + (b - a) * e; }
    static Vec3 Add(Vec3 a, Vec3 b) { return a + b; }
    static Vec3 Sub(Vec3 a, Vec3 b) { return a - b; }
    static Vec3 Mul(Vec3 a, float s) { return a * s; }
};

template <>
struct TweenMath<Rgba> {
    static Rgba Lerp(Rgba a, Rgba b, float e) {
        return {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
    }
    static Rgba Add(Rgba a, Rgba b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
    static Rgba Sub(Rgba a, Rgba b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
    static Rgba Mul(Rgba a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }
};

/// A tween of a value of type T from the value read at its first update to `end`.
template <class T>
class ValueTween : public EasedTween {
protected:
    ValueTween(T end, float duration) : EasedTween(duration), end_(end) {}
    virtual T Read() = 0;
    virtual void Write(const T& value) = 0;

private:
    using M = TweenMath<T>;

    void Begin() final {
        from_ = Read();
        to_ = byOffset_ ? M::Add(from_, end_) : end_;
    }
    void Apply(std::int64_t loop, float progress, Edge edge) final {
        T a = from_, b = to_;
        if (loopStyle_ == LoopStyle::Onward && loop != 0) {
            T offset = M::Mul(M::Sub(to_, from_), static_cast<float>(loop));
            a = M::Add(a, offset);
            b = M::Add(b, offset);
        }
        Write(edge == Edge::End ? b : edge == Edge::Start ? a : M::Lerp(a, b, progress));
    }

    T end_;
    T from_{}, to_{};
};

/// A tween of a rotation towards target Euler angles (degrees), turning each axis the
/// shorter way (ShortestTurn) from the start rotation's Euler angles, each in [0, 360).
class RotationTween : public EasedTween {
protected:
    RotationTween(Vec3 targetEuler, float duration) : EasedTween(duration), target_(targetEuler) {}
    virtual Quat Read() = 0;
    virtual void Write(const Quat& value) = 0;

private:
    void Begin() final;
    void Apply(std::int64_t loop, float progress, Edge edge) final;

    Vec3 target_;
    Quat startRotation_;
    Vec3 from_, turn_, end_;
};

template <class T, class A, class G, class S>
class BoundValueTween final : public ValueTween<T> {
public:
    BoundValueTween(TweenKey, A alive, G get, S set, T end, float duration)
        : ValueTween<T>(end, duration), alive_(std::move(alive)), get_(std::move(get)), set_(std::move(set)) {
    }

private:
    bool Alive() override { return static_cast<bool>(alive_()); }
    T Read() override { return static_cast<T>(get_()); }
    void Write(const T& value) override { set_(value); }

    A alive_;
    G get_;
    S set_;
};

template <class A, class G, class S>
class BoundRotationTween final : public RotationTween {
public:
    BoundRotationTween(TweenKey, A alive, G get, S set, Vec3 targetEuler, float duration)
        : RotationTween(targetEuler, duration), alive_(std::move(alive)), get_(std::move(get)),
          set_(std::move(set)) {}

private:
    bool Alive() override { return static_cast<bool>(alive_()); }
    Quat Read() override { return static_cast<Quat>(get_()); }
    void Write(const Quat& value) override { set_(value); }

    A alive_;
    G get_;
    S set_;
};

} // namespace detail

class TweenService {
public:
    TweenService();
    /// Kills, without completing, every tween it still drives: their handles read dead.
    ~TweenService();
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    /// Advances every playing tween by `scaledDt` seconds (negative or NaN counts as 0).
    /// Once per frame; must not be called from inside a tween callback.
    void Update(float scaledDt);

    /// Where an exception thrown by a tween's callback during Update goes; the update then
    /// goes on with the next tween (the throwing tween stays consistent: it has already
    /// ended, or its sequence resumes next frame). Without a handler the exception leaves
    /// Update, and the tweens not yet advanced wait for the next frame.
    void SetErrorHandler(std::function<void(std::exception_ptr)> handler) { onError_ = std::move(handler); }

    /// Tween of a float, a Vec3 or a colour from its value at the first update to `end` over
    /// `duration` seconds (clamped to >= 0). `get()` returns the value, `set(v)` writes it;
    /// both are called only while `alive()` is true.
    template <class A, class G, class S>
    std::shared_ptr<EasedTween> To(A alive, G get, S set, float end, float duration) {
        return Make<float>(std::move(alive), std::move(get), std::move(set), end, duration);
    }
    template <class A, class G, class S>
    std::shared_ptr<EasedTween> To(A alive, G get, S set, Vec3 end, float duration) {
        return Make<Vec3>(std::move(alive), std::move(get), std::move(set), end, duration);
    }
    template <class A, class G, class S>
    std::shared_ptr<EasedTween> To(A alive, G get, S set, Rgba end, float duration) {
        return Make<Rgba>(std::move(alive), std::move(get), std::move(set), end, duration);
    }
    /// The same without a guard: the target must outlive the tween.
    template <class G, class S, class T>
    std::shared_ptr<EasedTween> To(G get, S set, T end, float duration) {
        return To(AlwaysAlive, std::move(get), std::move(set), end, duration);
    }

    /// Tween of a rotation (`get()` / `set(q)` on a Quat) towards Euler angles `targetEuler`
    /// in degrees, by the shorter way on each axis: never more than half a turn per axis, so a
    /// full-turn target leaves the rotation where it was. Relative: the target is added to the
    /// start angles before the shorter way is taken.
    template <class A, class G, class S>
    std::shared_ptr<EasedTween> RotateTo(A alive, G get, S set, Vec3 targetEuler, float duration) {
        auto t = std::make_shared<detail::BoundRotationTween<A, G, S>>(
            TweenKey{}, std::move(alive), std::move(get), std::move(set), targetEuler, duration);
        Adopt(t);
        return t;
    }

    /// Tween of a colour's alpha alone (`get()` / `set(c)` on an Rgba): red, green and blue are
    /// read back on every write and left as they are, so other code may change them meanwhile.
    template <class A, class G, class S>
    std::shared_ptr<EasedTween> FadeTo(A alive, G get, S set, float alpha, float duration) {
        auto getAlpha = [get]() mutable { return static_cast<Rgba>(get()).a; };
        auto setAlpha = [get, set = std::move(set)](float a) mutable {
            Rgba c = get();
            c.a = a;
            set(c);
        };
        return Make<float>(std::move(alive), std::move(getAlpha), std::move(setAlpha), alpha, duration);
    }

    /// An empty sequence, played from the next Update on; fill it with Append in this frame.
    std::shared_ptr<Sequence> MakeSequence();

    /// Kills every tween this service drives (made so far), completing them when `complete`.
    void KillAll(bool complete = false);
    /// Tweens this service drives that are still active (steps inside sequences not counted).
    std::size_t ActiveCount() const;

private:
    template <class T, class A, class G, class S>
    std::shared_ptr<EasedTween> Make(A alive, G get, S set, T end, float duration) {
        static_assert(std::is_invocable_r_v<bool, A&>, "the guard must be callable as bool()");
        static_assert(std::is_invocable_v<S&, T>, "the setter must take the tweened value");
        auto t = std::make_shared<detail::BoundValueTween<T, A, G, S>>(
            TweenKey{}, std::move(alive), std::move(get), std::move(set), end, duration);
        Adopt(t);
        return t;
    }
    void Adopt(std::shared_ptr<Tween> tween);

    std::vector<std::shared_ptr<Tween>> active_;
    std::vector<std::shared_ptr<Tween>> pending_; // made since the last Update began
    std::function<void(std::exception_ptr)> onError_;
    bool updating_ = false;
};

} // namespace sc
