// The engine's tween service and the transform tweens (see EngineTweens.hpp).
#include "platform/tween/EngineTweens.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/tween/TweenSystem.hpp"

#include <exception>
#include <string>

namespace sc {

TweenSystem::TweenSystem() {
    // The handler holds only an exception_ptr, which reveals nothing until it is rethrown; the
    // catch-all keeps a thrown value that is no std::exception, such as an int, from escaping.
    service.SetErrorHandler([](std::exception_ptr e) {
        std::string what;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
            what = "unknown exception";
        }
        DevLog::Error("Error in a tween callback: " + what);
    });
}

void TweenSystem::OnUpdate(float scaledDt) {
    service.Update(scaledDt);
}

TweenService& Tweens() {
    // Looked up on every call, so the result follows whichever runner is current.
    return Runner::Current().System<TweenSystem>().service;
}

// The guard vouches for `t` before every read and write, so the raw pointer is safe.

std::shared_ptr<EasedTween> TweenLocalPosition(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return TweenValue(
        t, [p] { return p->localPosition(); }, [p](Vec3 v) { p->SetLocalPosition(v); }, to, duration);
}

std::shared_ptr<EasedTween> TweenPosition(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    // Getter and setter must use the same space: a local read with a world write would make a
    // child of a moved parent jump at the start.
    return TweenValue(
        t, [p] { return p->position(); }, [p](Vec3 v) { p->SetPosition(v); }, to, duration);
}

std::shared_ptr<EasedTween> TweenHeight(Transform& t, float y, float duration) {
    Transform* p = &t;
    return TweenValue(
        t, [p] { return p->position().y; },
        [p](float v) {
            // Re-reading lets other movers keep x and z: from (1, 2, 3) to height 6, if x became 5
            // meanwhile, halfway progress writes (5, 4, 3).
            Vec3 w = p->position();
            w.y = v;
            p->SetPosition(w);
        },
        y, duration);
}

std::shared_ptr<EasedTween> TweenScale(Transform& t, Vec3 to, float duration) {
    Transform* p = &t;
    return TweenValue(
        t, [p] { return p->localScale(); }, [p](Vec3 v) { p->SetLocalScale(v); }, to, duration);
}

std::shared_ptr<EasedTween> TweenScale(Transform& t, float s, float duration) {
    // The explicit Vec3 selects the other overload; passing s would call this one endlessly.
    return TweenScale(t, Vec3{s, s, s}, duration);
}

std::shared_ptr<EasedTween> TweenLocalRotation(Transform& t, Vec3 euler, float duration) {
    Transform* p = &t;
    // The target stays in Euler degrees while reads and writes use quaternions. By the shorter
    // way, 30 to 300 turns -90, and 0 to 360 does not turn.
    return Tweens().RotateTo(
        ObjectGuard(t), [p] { return p->localRotation(); }, [p](Quat q) { p->SetLocalRotation(q); }, euler,
        duration);
}

std::shared_ptr<EasedTween> TweenRotation(Transform& t, Vec3 euler, float duration) {
    Transform* p = &t;
    return Tweens().RotateTo(
        ObjectGuard(t), [p] { return p->rotation(); }, [p](Quat q) { p->SetRotation(q); }, euler, duration);
}

} // namespace sc
