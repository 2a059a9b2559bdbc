// The 3D collider kinds: boxes, spheres, capsules and convex hulls of meshes, their scene-file
// fields and the shapes they give their bodies.
#include "platform/physics/Physics.hpp"

#include "platform/physics/SceneWorld.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

namespace {
// Scene files give sizes as they are meant: a negative one is a typing mistake. (A negative
// scale still mirrors a collider at run time.)
const char* NoNegativeSize(Vec3 size) {
    // Zero passes; one negative component is enough for the message, and null means there is
    // nothing to object to.
    return size.x < 0 || size.y < 0 || size.z < 0 ? "a collider's size cannot be negative" : nullptr;
}
const char* NoNegativeSize(float size) {
    return size < 0 ? "a collider's size cannot be negative" : nullptr;
}
} // namespace

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::center_);
    t.Field("size", &BoxCollider::size_).Check([](const BoxCollider& c) { return NoNegativeSize(c.size_); });
}
void BoxCollider::SetCenter(Vec3 c) {
    center_ = c;
    // The field has to be stored before this call: ShapeChanged rebuilds a live body at once, only
    // marks a suspended one dirty, and does nothing while the collider has no body.
    ShapeChanged();
}
void BoxCollider::SetSize(Vec3 s) {
    size_ = s;
    ShapeChanged();
}
void BoxCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::Box;
    s.center = center_;
    // SetSize accepts negative values, so the sign is dropped here, before scaling: size (-2, 1,
    // 1) at scale (3, 1, 1) gives (6, 1, 1).
    s.size = Vec3::Scale(Vec3{std::fabs(size_.x), std::fabs(size_.y), std::fabs(size_.z)}, scale);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field("center", &SphereCollider::center_);
    t.Field("radius", &SphereCollider::radius_).Check([](const SphereCollider& c) {
        return NoNegativeSize(c.radius_);
    });
}
void SphereCollider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void SphereCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::Sphere;
    s.center = center_;
    // A sphere cannot stretch along one axis, so the largest scale counts for all: radius 0.5 at
    // scale (1, 3, 2) becomes 1.5.
    s.radius = std::fabs(radius_) * std::max({scale.x, scale.y, scale.z});
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("center", &CapsuleCollider::center_);
    t.Field("radius", &CapsuleCollider::radius_).Check([](const CapsuleCollider& c) {
        return NoNegativeSize(c.radius_);
    });
    t.Field("height", &CapsuleCollider::height_).Check([](const CapsuleCollider& c) {
        return NoNegativeSize(c.height_);
    });
    t.Field("direction", &CapsuleCollider::direction_);
}
void CapsuleCollider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int d) {
    direction_ = std::clamp(d, 0, 2);
    ShapeChanged();
}
void CapsuleCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::Capsule;
    s.center = center_;
    // Clamped again although SetDirection does it, because Reflect binds the field without a check
    // and the value indexes `scale` below.
    s.direction = std::clamp(direction_, 0, 2);
    float along = scale[s.direction];
    // The two axes across the capsule, wrapping round: direction 1 looks at 2 and 0.
    float across = std::max(scale[(s.direction + 1) % 3], scale[(s.direction + 2) % 3]);
    s.radius = std::fabs(radius_) * across;
    // The height never drops below the diameter. Radius 0.5, height 2, direction 1 at scale (3, 1,
    // 2) gives radius 1.5 and height 3, not 2.
    s.height = std::max(std::fabs(height_) * along, 2 * s.radius);
}

namespace {
/// The mesh source of the runner `c` belongs to, or null.
const MeshCollider::MeshSource* Source(const MeshCollider& c) {
    physics_detail::PhysicsSystem* s = c.runner().FindSystem<physics_detail::PhysicsSystem>();
    return s && s->meshSource ? &s->meshSource : nullptr;
}
void UnitCube(std::vector<Vec3>& out) {
    out.clear();
    // Bits 0, 1 and 2 of `i` choose the sign of x, y and z, so 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        out.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
}
} // namespace

void MeshCollider::SetMeshSource(MeshSource source) {
    // Only stores the source; hulls already built stay as they are until their body is next
    // rebuilt.
    physics_detail::System().meshSource = std::move(source);
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Field("mesh", &MeshCollider::mesh_);
    t.Field("points", &MeshCollider::points_);
}
void MeshCollider::SetMesh(std::string name) {
    mesh_ = std::move(name);
    ShapeChanged();
}
void MeshCollider::SetPoints(std::vector<Vec3> pts) {
    points_ = std::move(pts);
    ShapeChanged();
}
void MeshCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::ConvexHull;
    s.center = {};
    if (!points_.empty()) {
        // Explicit points win over the mesh name. A missing source, one that returns false and one
        // that delivers no points all end in the unit cube, so the hull always has points.
        s.points = points_;
    } else if (const MeshSource* source = Source(*this);
               !(source && (*source)(sceneObject(), mesh_, s.points)) || s.points.empty()) {
        UnitCube(s.points);
    }
    // Scales the description's copy, leaving `points_` unscaled for the next rebuild.
    for (Vec3& p : s.points)
        p = Vec3::Scale(p, scale);
}

} // namespace sc
