/*
 * Turns one collider into at most one debug shape appended to the frame. The component's runtime
 * type picks the branch: 3D boxes and spheres keep their own placement, while other 3D shapes and
 * 2D colliders are drawn from their world bounds. The result is false when nothing was appended,
 * so a caller can count outlines by it.
 */
#include "platform/tools/ColliderOutline.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

namespace {
void AddBox(RenderFrame& f, Vec3 centre, Quat rotation, Vec3 size, Rgba c) {
    DebugShape s;
    s.kind = DebugShapeKind::Box;
    s.center = centre;
    s.rotation = rotation;
    s.size = size;
    s.color = c;
    f.debugShapes.push_back(s);
}
} // namespace

bool AddColliderOutline(const SceneObject& g, const Component& c, RenderFrame& f, Rgba solid, Rgba trigger) {
    const Transform& t = g.transform();
    if (auto* col = dynamic_cast<const Collider*>(&c)) {
        if (!col->takingPart()) return false;
        const Rgba colour = col->trigger() ? trigger : solid;
        if (auto* box = dynamic_cast<const BoxCollider*>(col)) {
            AddBox(f, t.PointToWorld(box->center()), t.rotation(), Vec3::Scale(box->size(), t.worldScale()),
                   colour);
        } else if (auto* sphere = dynamic_cast<const SphereCollider*>(col)) {
            // A sphere stays round under uneven scale by taking the largest absolute axis: radius
            // 0.5 with scale (1, -3, 2) gives 1.5 on each axis.
            const Vec3 s = t.worldScale();
            DebugShape d;
            d.kind = DebugShapeKind::Sphere;
            d.center = t.PointToWorld(sphere->center());
            d.size =
                Vec3::One() * (sphere->radius() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}));
            d.color = colour;
            f.debugShapes.push_back(d);
        } else {
            const Bounds b = col->bounds(); // other shapes: their world box
            AddBox(f, b.Center(), Quat::Identity(), b.Size(), colour);
        }
        return true;
    }
    if (auto* col2 = dynamic_cast<const Collider2D*>(&c)) {
        if (!col2->enabled()) return false;
        const physics::Bounds2 b = col2->bounds();
        const Vec2 mid = b.Center(), size = b.Size();
        // The 2D bounds have no depth, so the transform supplies z and the box has zero thickness.
        AddBox(f, {mid.x, mid.y, t.position().z}, Quat::Identity(), {size.x, size.y, 0},
               col2->trigger() ? trigger : solid);
        return true;
    }
    return false;
}

} // namespace sc
