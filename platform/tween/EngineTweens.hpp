// Tweens on engine objects: the one-call tweens of a transform's position, scale and
// rotation, and a generic getter/setter tween bound to any engine object.
//
// They run on the running engine's tween service (TweenSystem.hpp), which updates once per
// frame after the stepped routines and before the after-all-updates hooks, with the frame's
// scaled time: tweens stand still while the time scale is 0.
// Each tween here is bound to its target's handle: once the object is destroyed (even while
// its memory is still held) the tween ends quietly without touching it.
// Depends on platform/core/Object.hpp and TweenService.hpp.
#pragma once

#include "platform/core/Object.hpp"
#include "platform/tween/TweenService.hpp"

#include <memory>
#include <utility>

namespace sc {

class Transform;

/// The running engine's tween service (made on first use); raises when no engine runs.
TweenService& Tweens();

/// Liveness guard bound to an engine object: true while it exists and is not destroyed.
/// An object not held by a shared_ptr (never the case for scene objects) reads as gone.
class ObjectGuard {
public:
    explicit ObjectGuard(const Object& o) : token_(o.weak_from_this()), raw_(&o) {}
    bool operator()() const { return !token_.expired() && !raw_->IsDestroyed(); }

private:
    std::weak_ptr<const Object> token_;
    const Object* raw_;
};

/// Tween of a float, Vec3 or Rgba that `get()` / `set(v)` reach on `target`, ended quietly
/// once `target` is destroyed; the callables may hold a raw pointer into it.
template <class G, class S, class T>
std::shared_ptr<EasedTween> TweenValue(const Object& target, G get, S set, T end, float duration) {
    return Tweens().To(ObjectGuard(target), std::move(get), std::move(set), end, duration);
}

/// Local position to `to` over `duration` seconds.
std::shared_ptr<EasedTween> TweenLocalPosition(Transform& t, Vec3 to, float duration);
/// World position to `to`.
std::shared_ptr<EasedTween> TweenPosition(Transform& t, Vec3 to, float duration);
/// World height alone to `y`; x and z are read back on every write and left to others.
std::shared_ptr<EasedTween> TweenHeight(Transform& t, float y, float duration);
/// Local scale to `to`.
std::shared_ptr<EasedTween> TweenScale(Transform& t, Vec3 to, float duration);
/// Local scale to (s, s, s).
std::shared_ptr<EasedTween> TweenScale(Transform& t, float s, float duration);
/// Local rotation to Euler degrees `euler`, each axis the shorter way (never a full turn).
std::shared_ptr<EasedTween> TweenLocalRotation(Transform& t, Vec3 euler, float duration);
/// World rotation to Euler degrees `euler`, each axis the shorter way.
std::shared_ptr<EasedTween> TweenRotation(Transform& t, Vec3 euler, float duration);

} // namespace sc
