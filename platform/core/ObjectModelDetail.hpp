// Internal to platform/core's object model: what its translation units share.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

namespace sc::detail {

/// Runs a hook; an exception that escapes it is logged by the running engine as an error of
/// `hook` on `c`, and the caller goes on.
template <class F>
void GuardedHook(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (...) {
        if (Runner* r = c ? c->FindRunner() : Runner::CurrentOrNull())
            r->ReportHookError(c, hook, std::current_exception());
    }
}

/// The parent's transform, or null for a root (or a transform whose object is gone).
inline Transform* ParentTransform(const Transform& t) {
    SceneObject* g = t.OwnerOrNull();
    if (!g || !g->parentObject()) return nullptr;
    return &g->parentObject()->transform();
}

/// Component-wise 1 / s, with 0 for a zero scale (a flattened axis maps back to 0).
inline Vec3 SafeInverseScale(Vec3 s) {
    return {s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
}

} // namespace sc::detail
