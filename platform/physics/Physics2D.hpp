// 2D physics as scene components: Body2D, the 2D colliders (one base type Collider2D),
// the per-scene handle PhysicsScene2D and the Physics2D facade. Bodies live in the x-y plane;
// a body's rotation is its transform's rotation about z, in degrees. Same stepping, sync and
// contact-hook rules as the 3D components (Physics.hpp), written once with them (BodyBase.hpp,
// ColliderBase.hpp, PhysicsSceneBase.hpp, ContactTypes.hpp); 2D worlds of game scenes always
// advance in the frame loop.
// Depends on: platform/core, PhysicsWorld.hpp.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/BodyBase.hpp"
#include "platform/physics/ColliderBase.hpp"
#include "platform/physics/ContactTypes.hpp"
#include "platform/physics/PhysicsSceneBase.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <memory>
#include <span>
#include <vector>

namespace sc {

enum class ForceMode2D { Force = 0, Impulse = 1 };
template <>
const EnumInfo& EnumInfoOf<ForceMode2D>();

using physics::BodyType2D;
template <>
const EnumInfo& EnumInfoOf<BodyType2D>();

class Collider2D;
class Body2D;

using RayHit2D = RayHitOf<physics::Dim2>;
/// `normal` points from the other collider towards the receiver's.
using ContactPoint2D = ContactOf<physics::Dim2>;
/// What OnCollision2D receives; pointers are valid during the call.
struct Collision2D : CollisionOf<physics::Dim2> {
    Collider2D* otherCollider = nullptr; ///< The receiver's collider.
};

class Body2D final : public BodyBase<physics::Dim2> {
    SC_COMPONENT(Body2D, Component)
public:
    static void Reflect(TypeBuilder<Body2D>& t);
    static constexpr const char* kMassRule = "a dynamic body needs a mass above 0";
    bool NeedsMass() const { return bodyType_ == BodyType2D::Dynamic; }

    BodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(BodyType2D t);
    bool kinematic() const { return bodyType_ == BodyType2D::Kinematic; }
    void SetKinematic(bool on) { SetBodyType(on ? BodyType2D::Kinematic : BodyType2D::Dynamic); }
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float g);
    bool fixedRotation() const { return fixedRotation_; }
    void SetFixedRotation(bool on);

    /// Continuous force by default.
    void ApplyForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// Engine internals: this body's own settings, for the description of its world body.
    void DescribeMotion(physics::BodyDesc2D& d) const;

private:
    BodyType2D bodyType_ = BodyType2D::Dynamic;
    float gravityScale_ = 1.0f;
    bool fixedRotation_ = false;
};

/// Any 2D collider. Abstract.
class Collider2D : public ColliderBase<physics::Dim2> {
    SC_COMPONENT(Collider2D, Component)
public:
    static void Reflect(TypeBuilder<Collider2D>& t);

    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 o);
    float friction() const { return friction_; }
    float restitution() const { return restitution_; }

    /// Engine internals: the shape of this collider relative to `bodyFrame`.
    physics::ShapeDesc2D MakeShape(const Transform& bodyFrame) const;
    /// Engine internals: the description of the static body of a collider with no Body2D.
    void DescribeStatic(physics::BodyDesc2D& d) const;

protected:
    /// Kind-specific part, in the collider's own (scaled) frame; `center` already includes
    /// the offset.
    virtual void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const = 0;

private:
    Vec2 offset_{};
    float friction_ = 0.4f;
    float restitution_ = 0.0f;
};

class BoxCollider2D final : public Collider2D {
    SC_COMPONENT(BoxCollider2D, Collider2D)
public:
    static void Reflect(TypeBuilder<BoxCollider2D>& t);
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);

protected:
    void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D final : public Collider2D {
    SC_COMPONENT(CircleCollider2D, Collider2D)
public:
    static void Reflect(TypeBuilder<CircleCollider2D>& t);
    float radius() const { return radius_; }
    void SetRadius(float r);

protected:
    void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const override;

private:
    float radius_ = 0.5f;
};

/// A convex polygon (its points in order, local to the object); default a unit square.
class PolygonCollider2D final : public Collider2D {
    SC_COMPONENT(PolygonCollider2D, Collider2D)
public:
    static void Reflect(TypeBuilder<PolygonCollider2D>& t);
    const std::vector<Vec2>& points() const { return points_; }
    void SetPoints(std::vector<Vec2> p);

protected:
    void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const override;

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

/// Handle of a scene's 2D world; empty when default-made, stale once its scene is unloaded.
class PhysicsScene2D : public PhysicsSceneOf<physics::Dim2> {
public:
    using PhysicsSceneOf::PhysicsSceneOf;
    RayHit2D RayCast(Vec2 origin, Vec2 direction, float distance = physics::kInfinity,
                     int layerMask = int(physics::kRayMaskDefault)) const;
};

PhysicsScene2D Physics2DOf(Scene& scene);

class Physics2D {
public:
    static Vec2 gravity();
    static void SetGravity(Vec2 g);
    static PhysicsScene2D OfActiveScene();
    /// Closest hit among the game scenes' 2D worlds.
    static RayHit2D RayCast(Vec2 origin, Vec2 direction, float distance = physics::kInfinity,
                            int layerMask = int(physics::kRayMaskDefault));
};

} // namespace sc
