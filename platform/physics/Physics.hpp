// 3D physics as scene components: Body, the colliders (one base type Collider), the
// per-scene physics handle PhysicsScene and the Physics facade (ray casts, automatic stepping).
//
// Every scene has its own 3D world. A Body component makes a body in it at its object's pose;
// colliders on that object and below it (up to the next Body) are its shapes; a collider with
// no Body above it is a static body of its own. Game scenes advance one fixed step inside
// every fixed step of the frame loop while Physics::autoStep() is on; scenes created with
// a private physics mode advance only through PhysicsScene::Simulate. After each step the
// bodies' poses are written to their transforms and OnTriggerEntry / OnCollision run on
// the behaviours of both objects of each contact that began in it.
//
// What the 2D components share with these (the body and collider lifecycles, the shared body
// settings, the scene handle, contacts and hits) is written once: BodyBase.hpp,
// ColliderBase.hpp, PhysicsSceneBase.hpp, ContactTypes.hpp.
// Depends on: platform/core (object model, scenes, frame loop), PhysicsWorld.hpp.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/BodyBase.hpp"
#include "platform/physics/ColliderBase.hpp"
#include "platform/physics/ContactTypes.hpp"
#include "platform/physics/PhysicsSceneBase.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sc {

using physics::ForceMode;
template <>
const EnumInfo& EnumInfoOf<ForceMode>();

/// Movement constraints of a Body (bit set over world axes): the moves along and the turns
/// about the axes it does not make. The bits are the world's (physics::AxisLock).
enum class BodyConstraints : int {
    None = 0,
    LockMoveX = physics::kLockMoveX,
    LockMoveY = physics::kLockMoveY,
    LockMoveZ = physics::kLockMoveZ,
    LockTurnX = physics::kLockTurnX,
    LockTurnY = physics::kLockTurnY,
    LockTurnZ = physics::kLockTurnZ,
    LockMove = physics::kLockMove,
    LockTurn = physics::kLockTurn,
    LockAll = physics::kLockAll,
};
constexpr BodyConstraints operator|(BodyConstraints a, BodyConstraints b) {
    return BodyConstraints(int(a) | int(b));
}
/// The world's lock bits of `c` (bits outside the six axes dropped).
constexpr uint8_t LockBits(BodyConstraints c) {
    return uint8_t(int(c) & physics::kLockAll);
}
template <>
const EnumInfo& EnumInfoOf<BodyConstraints>();

using Bounds = physics::Bounds3;

class Collider;
class Body;

/// Friction and restitution of a collider; two colliders combine by their average.
struct PhysicsMaterial {
    float friction = 0.6f;
    float restitution = 0.0f;
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, friction);
        SC_FIELD(v, restitution);
    }
};

using RayHit = RayHitOf<physics::Dim3>;
using ContactPoint = ContactOf<physics::Dim3>;
/// What OnCollision receives; pointers are valid during the call.
struct Collision : CollisionOf<physics::Dim3> {};

class Body final : public BodyBase<physics::Dim3> {
    SC_COMPONENT(Body, Component)
public:
    static void Reflect(TypeBuilder<Body>& t);
    static constexpr const char* kMassRule = "a body that is not kinematic needs a mass above 0";
    /// A world takes a dynamic body of mass 0 as a static one: in a scene that is a mistake.
    bool NeedsMass() const { return !kinematic_; }

    bool gravityOn() const { return gravityOn_; }
    void SetGravityOn(bool on);
    bool kinematic() const { return kinematic_; }
    void SetKinematic(bool on);
    BodyConstraints constraints() const { return constraints_; }
    void SetConstraints(BodyConstraints c);

    /// Continuous force by default (acts during the next step).
    void ApplyForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Force away from `position` falling off linearly to 0 at `radius` (measured to the
    /// centre of mass); nothing beyond it.
    void ApplyExplosion(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                        float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    /// Where this body's contacts stand when its world solves them: this component's own
    /// number, or that of the one it was copied from, so that a prediction scene's copy solves
    /// its contacts in the order its original does.
    std::uint64_t contactOrder() const { return contactOrder_; }
    /// Takes the contact-order key of `other`: a body that stands in a prediction world for
    /// another one (a projectile for the cube it previews) then works out and solves its
    /// contacts where that one does. Set it before the body first touches anything.
    void TakeContactOrderOf(const Body& other);
    void OnCopiedFrom(const Component& source) override;
    /// Engine internals: this body's own settings, for the description of its world body.
    void DescribeMotion(physics::BodyDesc3D& d) const;

private:
    bool gravityOn_ = true;
    bool kinematic_ = false;
    BodyConstraints constraints_ = BodyConstraints::None;
    std::uint64_t contactOrder_ = InstanceId();
};

/// Any 3D collider. Abstract: the kinds are the classes below.
class Collider : public ColliderBase<physics::Dim3> {
    SC_COMPONENT(Collider, Component)
public:
    static void Reflect(TypeBuilder<Collider>& t);

    const PhysicsMaterial& material() const { return material_; }
    void SetMaterial(const PhysicsMaterial& m);

    /// Engine internals: the shape of this collider relative to `bodyFrame` (its position and
    /// rotation; scale is taken from this collider's own transform).
    physics::ShapeDesc3D MakeShape(const Transform& bodyFrame) const;
    /// As Body::contactOrder, for the static body of a collider without one.
    std::uint64_t contactOrder() const { return contactOrder_; }
    void OnCopiedFrom(const Component& source) override;
    /// Engine internals: the description of the static body of a collider with no Body.
    void DescribeStatic(physics::BodyDesc3D& d) const;

protected:
    /// Fills the kind-specific part of `s` (type, sizes in world units) for scale `scale`.
    virtual void FillShape(physics::ShapeDesc3D& s, Vec3 scale) const = 0;

private:
    PhysicsMaterial material_;
    std::uint64_t contactOrder_ = InstanceId();
};

class BoxCollider final : public Collider {
    SC_COMPONENT(BoxCollider, Collider)
public:
    static void Reflect(TypeBuilder<BoxCollider>& t);
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s);

protected:
    void FillShape(physics::ShapeDesc3D& s, Vec3 scale) const override;

private:
    Vec3 center_{};
    Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
    SC_COMPONENT(SphereCollider, Collider)
public:
    static void Reflect(TypeBuilder<SphereCollider>& t);
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);
    float radius() const { return radius_; }
    void SetRadius(float r);

protected:
    void FillShape(physics::ShapeDesc3D& s, Vec3 scale) const override;

private:
    Vec3 center_{};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
    SC_COMPONENT(CapsuleCollider, Collider)
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    /// Total height, caps included.
    float height() const { return height_; }
    void SetHeight(float h);
    /// Axis: 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void SetDirection(int d);

protected:
    void FillShape(physics::ShapeDesc3D& s, Vec3 scale) const override;

private:
    Vec3 center_{};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// The convex hull of a mesh, usable on moving bodies. The points come from `points` when
/// given, else from the mesh named `mesh` (empty: the mesh of the object's renderer) through
/// the installed mesh source; without one, "cube" (and an unknown name) is the unit cube.
class MeshCollider final : public Collider {
    SC_COMPONENT(MeshCollider, Collider)
public:
    static void Reflect(TypeBuilder<MeshCollider>& t);
    const std::string& mesh() const { return mesh_; }
    void SetMesh(std::string name);
    const std::vector<Vec3>& points() const { return points_; }
    void SetPoints(std::vector<Vec3> pts);
    /// Always true: only convex hulls are supported.
    bool convex() const { return true; }

    /// Resolves mesh names to vertex positions; returns false for an unknown mesh. `object` is
    /// the collider's object (its renderer names the mesh when `mesh` is empty).
    using MeshSource =
        std::function<bool(const SceneObject& object, const std::string& mesh, std::vector<Vec3>& out)>;
    /// Installs the running engine's source. Physics cannot see the meshes (they belong to the
    /// renderer, above it), so the app installs one reading the renderer's mesh library into
    /// each engine it makes; an engine without one gives every mesh collider the unit cube.
    /// Affects shapes built from then on.
    static void SetMeshSource(MeshSource source);

protected:
    void FillShape(physics::ShapeDesc3D& s, Vec3 scale) const override;

private:
    std::string mesh_;
    std::vector<Vec3> points_;
};

/// A collider of one scene and the collider of another scene that mirrors it (a copy of the
/// same shapes and settings, its body in the same state).
struct ColliderMirror {
    const Collider* original = nullptr;
    const Collider* mirror = nullptr;
};

/// Handle of a scene's 3D world. Empty when default-made; stale once its scene is unloaded.
class PhysicsScene : public PhysicsSceneOf<physics::Dim3> {
public:
    using PhysicsSceneOf::PhysicsSceneOf;

    bool RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance = physics::kInfinity,
                 int layerMask = int(physics::kRayMaskDefault)) const;
    /// Appends the world positions where shapes touch or overlap now, for the debug overlay.
    void TouchingPoints(std::vector<physics::ContactPoint3D>& out) const;
    /// Gives the bodies of this world's `mirror` colliders the contacts that the bodies of
    /// their originals have with each other in their own scenes' worlds, where at least one of
    /// the two is dynamic (see PhysicsWorld::CopyContactsFrom): a mirror whose state was just
    /// copied from its original then also steps on from the same contacts. Mirrors of this
    /// world's own bodies, and colliders without a body in a world, are skipped.
    void TakeContacts(std::span<const ColliderMirror> mirrors) const;
};

/// The physics scene of `scene` (made on first use).
PhysicsScene PhysicsOf(Scene& scene);

class Physics {
public:
    static constexpr int NoRayHitsMask = 1 << physics::kNoRayHitsLayer;
    static constexpr int RayMaskDefault = int(physics::kRayMaskDefault);
    static constexpr int AllLayers = -1;

    /// Whether game scenes' 3D worlds advance in the frame loop (default on).
    static bool autoStep();
    static void SetAutoStep(bool on);
    static Vec3 gravity();
    /// Gravity of every 3D world, present and future.
    static void SetGravity(Vec3 g);
    /// The physics scene of the active scene.
    static PhysicsScene OfActiveScene();

    /// Closest hit among the game scenes' worlds (not the private ones); triggers are hit.
    static bool RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance = physics::kInfinity,
                        int layerMask = RayMaskDefault);
    static bool RayCast(Vec3 origin, Vec3 direction, float maxDistance = physics::kInfinity,
                        int layerMask = RayMaskDefault);
};

} // namespace sc
