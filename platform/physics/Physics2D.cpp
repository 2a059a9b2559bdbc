// Body2D, the 2D colliders, PhysicsScene2D and Physics2D: what 2D has beyond what it shares with
// 3D (BodyBase, ColliderBase, PhysicsSceneOf). See Physics2D.hpp.
#include "platform/physics/Physics2D.hpp"

#include "platform/physics/SceneWorld.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

using physics::Dim2;
using physics_detail::SceneDim;

// Holds the 2D components' settings, builds collider shapes in the frame of their body, and
// answers 2D ray casts. Body setters store a value and pass it to the world body if there is one,
// whereas setters that alter a collider's geometry call ShapeChanged. MakeShape lets the collider
// kind fill in type and sizes through FillShape, then adds placement, material and layer. Ray
// casts return the hit by value, and a hit without a collider tests false.
template <>
const EnumInfo& EnumInfoOf<ForceMode2D>() {
    static const EnumInfo info{{{"Force", 0}, {"Impulse", 1}}};
    return info;
}
template <>
const EnumInfo& EnumInfoOf<BodyType2D>() {
    static const EnumInfo info{{{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}}};
    return info;
}

// --- Body2D -------------------------------------------------------------------------

void Body2D::Reflect(TypeBuilder<Body2D>& t) {
    t.Field("bodyType", &Body2D::bodyType_);
    ReflectSettings(t);
    t.Field("gravityScale", &Body2D::gravityScale_);
    t.Field("fixedRotation", &Body2D::fixedRotation_);
}

// The type is stored even with no world body, and DescribeMotion supplies it when one is
// described. SetKinematic in the header also ends up here.
void Body2D::SetBodyType(BodyType2D t) {
    bodyType_ = t;
    if (body()) World().SetBodyType(body()->id, t);
}
// A value the world refuses (not finite) leaves the setting as it was, as it leaves the body.
void Body2D::SetGravityScale(float g) {
    // The world is asked before the field is written, so after a refusal the setting and the body
    // still agree.
    if (body() && !World().SetGravityScale(body()->id, g)) return;
    gravityScale_ = g;
}
void Body2D::SetFixedRotation(bool on) {
    fixedRotation_ = on;
    if (body()) World().SetFixedRotation(body()->id, on);
}

// The world takes the wider physics::ForceMode; only its Force and Impulse can be reached from 2D,
// and anything but Impulse goes through as Force.
void Body2D::ApplyForce(Vec2 force, ForceMode2D mode) {
    CheckNotDestroyed("ApplyForce");
    if (body())
        World().ApplyForce(body()->id, force,
                           mode == ForceMode2D::Impulse ? physics::ForceMode::Impulse
                                                        : physics::ForceMode::Force);
}

// Fills only the settings particular to Body2D; the rest of `d` is left alone.
void Body2D::DescribeMotion(physics::BodyDesc2D& d) const {
    d.type = bodyType_;
    d.gravityScale = gravityScale_;
    d.fixedRotation = fixedRotation_;
}

// --- Collider2D --------------------------------------------------------------------------

void Collider2D::Reflect(TypeBuilder<Collider2D>& t) {
    ReflectTrigger(t);
    t.Field("offset", &Collider2D::offset_);
    t.Field("friction", &Collider2D::friction_);
    t.Field("restitution", &Collider2D::restitution_);
}

// The offset is part of the shape's placement, which MakeShape works out, so the shape has to be
// told it changed.
void Collider2D::SetOffset(Vec2 o) {
    offset_ = o;
    ShapeChanged();
}

// States the type outright, where the 3D collider gets a static body by giving mass 0.
void Collider2D::DescribeStatic(physics::BodyDesc2D& d) const {
    d.type = BodyType2D::Static;
}

physics::ShapeDesc2D Collider2D::MakeShape(const Transform& bodyFrame) const {
    physics::ShapeDesc2D s;
    const Transform& ct = transform();
    Vec3 sc3 = ct.worldScale();
    // Absolute values keep sizes from turning negative under a mirrored transform; z plays no
    // part.
    Vec2 scale{std::fabs(sc3.x), std::fabs(sc3.y)};
    // Has to run before the polygon test below, which reads the type and points it sets.
    FillShape(s, scale);
    // Place the shape in the body's frame: the collider's own placement relative to the body.
    Vec3 world = ct.PointToWorld({offset_.x, offset_.y, 0});
    // The offset has been carried to world space by the collider's transform; z is dropped and the
    // body's position taken away, leaving an offset still along world axes.
    Vec2 rel = Vec2{world.x, world.y} - SceneDim<Dim2>::Position(bodyFrame);
    float bodyAngle = SceneDim<Dim2>::Rotation(bodyFrame) * kDeg2Rad;
    // Turning by the negative body angle brings that offset into the body's axes. For a body at
    // (1, 0) turned 90 degrees and a collider point at world (1, 2), `rel` is (0, 2), c is 0 and
    // sn is -1, so `local` is (2, 0).
    float c = std::cos(-bodyAngle), sn = std::sin(-bodyAngle);
    Vec2 local{rel.x * c - rel.y * sn, rel.x * sn + rel.y * c};
    // In degrees, as the transform gives it: a collider at 120 on a body at 90 is turned by 30.
    float relAngle = SceneDim<Dim2>::Rotation(ct) - SceneDim<Dim2>::Rotation(bodyFrame);
    if (s.type == physics::ShapeType2D::Polygon) {
        // Each point is turned about the polygon's own origin, without adding the centre, which
        // travels separately in s.center. A relative angle of 90 degrees takes (1, 0) to (0, 1).
        float a = relAngle * kDeg2Rad, ca = std::cos(a), sa = std::sin(a);
        for (Vec2& p : s.points)
            p = Vec2{p.x * ca - p.y * sa, p.x * sa + p.y * ca};
    }
    s.center = local;
    s.angle = relAngle;
    s.trigger = trigger();
    s.friction = friction_;
    s.restitution = restitution_;
    // Keeps the layer within 0 to 31 before the cast to unsigned; a layer of 40 is sent as 31.
    s.layer = uint32_t(std::clamp(sceneObject().layer(), 0, 31));
    return s;
}

// --- Collider kinds ----------------------------------------------------------------------

void BoxCollider2D::Reflect(TypeBuilder<BoxCollider2D>& t) {
    // The check looks at the whole component and returns a message, or null when the value is
    // fine. A size of zero passes.
    t.Field("size", &BoxCollider2D::size_).Check([](const BoxCollider2D& c) -> const char* {
        return c.size_.x < 0 || c.size_.y < 0 ? "a collider's size cannot be negative" : nullptr;
    });
}
void BoxCollider2D::SetSize(Vec2 s) {
    size_ = s;
    ShapeChanged();
}
void BoxCollider2D::FillShape(physics::ShapeDesc2D& s, Vec2 scale) const {
    s.type = physics::ShapeType2D::Box;
    // SetSize does not run the check, so the sign is dropped here as well: size (-2, 1) at scale
    // (3, 1) gives (6, 1).
    s.size = {std::fabs(size_.x) * scale.x, std::fabs(size_.y) * scale.y};
}

void CircleCollider2D::Reflect(TypeBuilder<CircleCollider2D>& t) {
    t.Field("radius", &CircleCollider2D::radius_).Check([](const CircleCollider2D& c) -> const char* {
        return c.radius_ < 0 ? "a collider's size cannot be negative" : nullptr;
    });
}
void CircleCollider2D::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CircleCollider2D::FillShape(physics::ShapeDesc2D& s, Vec2 scale) const {
    s.type = physics::ShapeType2D::Circle;
    // A circle cannot become an ellipse, so the larger axis decides: radius 0.5 at scale (2, 3)
    // gives 1.5.
    s.radius = std::fabs(radius_) * std::max(scale.x, scale.y);
}

void PolygonCollider2D::Reflect(TypeBuilder<PolygonCollider2D>& t) {
    t.Field("points", &PolygonCollider2D::points_);
}
// Taken by value and moved, so a caller that passes a temporary pays for no copy of the points.
void PolygonCollider2D::SetPoints(std::vector<Vec2> p) {
    points_ = std::move(p);
    ShapeChanged();
}
void PolygonCollider2D::FillShape(physics::ShapeDesc2D& s, Vec2 scale) const {
    s.type = physics::ShapeType2D::Polygon;
    // Emptied first so that the description holds this collider's points alone. They keep their
    // order, and since `scale` is never negative, their winding too.
    s.points.clear();
    for (Vec2 p : points_)
        s.points.push_back({p.x * scale.x, p.y * scale.y});
}

// --- PhysicsScene2D and Physics2D ----------------------------------------------------------

// --- PhysicsScene2D and Physics2D ----------------------------------------------------------

RayHit2D PhysicsScene2D::RayCast(Vec2 origin, Vec2 direction, float distance, int layerMask) const {
    RayHit2D hit;
    auto* w = FindWorld();
    // The call's own result is not used, because the hit tells the caller the same. With no world
    // the default hit goes back, which tests false.
    if (w) w->RayCast(origin, direction, hit, distance, layerMask);
    return hit;
}

PhysicsScene2D Physics2DOf(Scene& scene) {
    return PhysicsScene2D(scene);
}

Vec2 Physics2D::gravity() {
    return physics_detail::System().gravity2D;
}
// Sets the 2D gravity only; the 3D value is kept apart and set through Physics.
void Physics2D::SetGravity(Vec2 g) {
    physics_detail::System().SetGravity<Dim2>(g);
}
PhysicsScene2D Physics2D::OfActiveScene() {
    return PhysicsScene2D(Scenes::Active());
}
// Asks the shared system and not one scene's world, so no scene handle is needed;
// PhysicsScene2D::RayCast is the one to use for a single scene.
RayHit2D Physics2D::RayCast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    RayHit2D hit;
    physics_detail::System().RayCast<Dim2>(origin, direction, hit, distance, layerMask);
    return hit;
}

} // namespace sc
