// What the two projectile shooters share: the wait between previews, the copy of a recorded
// path into a line, and the lookup of a projectile's body with an error that names the shooter.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Renderers.hpp"
#include "prediction/Data/PredictionTimeline.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

namespace sc::preview {

/// Seconds between two previews at `rate` per second. A rate of 0 (or below) waits for ever:
/// no preview is drawn.
inline float WaitFor(int rate) {
    if (rate <= 0) return std::numeric_limits<float>::infinity();
    return 1.0f / static_cast<float>(rate);
}

/// Puts the positions of `path` from entry `from` on into `line`, one point per entry; no path
/// gives no points. The line keeps its storage, so a warm preview allocates nothing.
/// `lift` is added to every point.
inline void DrawPath(const PredictionTimeline* path, LineRenderer& line, int from = 0, Vec3 lift = {}) {
    const int count = path ? std::max(path->Count() - from, 0) : 0;
    line.SetPointCount(count);
    for (int i = 0; i < count; ++i)
        line.SetPoint(i, (*path)[static_cast<std::size_t>(i + from)].Position() + lift);
}

/// The rigid body of kind `B` (Body or Body2D) on `projectile` itself; a template without one
/// is an error of the scene, named after the shooter.
template <class B>
B& BodyOf(SceneObject& projectile, const Component& shooter) {
    if (B* body = projectile.Get<B>()) return *body;
    SceneObject* owner = shooter.OwnerOrNull();
    throw AbsentRefError(std::string(shooter.Type().name) + " on '" +
                         (owner ? owner->Path() : std::string("?")) + "': the projectile '" +
                         projectile.name() + "' has no " + B::kTypeName);
}

} // namespace sc::preview
