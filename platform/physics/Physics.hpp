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
// Depends on: platform/core (object model, scenes, frame loop), PhysicsWorld3D.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sc {

namespace physics_detail {
struct WorldBody3D;
class SceneWorld3D;
} // namespace physics_detail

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

struct RayHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr; ///< Valid until something is destroyed.
    Body* rigidbody = nullptr;    ///< The collider's body, or null for a static collider.
    Transform* transform() const;
};

/// One contact point as the receiving behaviour sees it: `normal` points from the other
/// collider towards the receiver's.
struct ContactPoint {
    Vec3 point;
    Vec3 normal;
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What OnCollision receives; pointers are valid during the call.
struct Collision {
    Collider* collider = nullptr;       ///< The other collider.
    Body* rigidbody = nullptr;          ///< The other collider's body, or null.
    SceneObject* sceneObject = nullptr; ///< The other collider's object.
    Vec3 relativeVelocity;              ///< Other's velocity minus the receiver's.
    std::span<const ContactPoint> contacts;

    Transform* transform() const { return sceneObject ? &sceneObject->transform() : nullptr; }
    int contactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[size_t(i)]; }
};

class Body final : public Component {
    SC_COMPONENT(Body, Component)
public:
    static void Reflect(TypeBuilder<Body>& t);
    ~Body() override;

    /// kg, > 0.
    float mass() const { return mass_; }
    void SetMass(float m);
    /// Per second: velocity decays as exp(-linearDamping·t).
    float linearDamping() const { return linearDamping_; }
    void SetLinearDamping(float d);
    float angularDamping() const { return angularDamping_; }
    void SetAngularDamping(float d);
    bool gravityOn() const { return gravityOn_; }
    void SetGravityOn(bool on);
    bool kinematic() const { return kinematic_; }
    void SetKinematic(bool on);
    BodyConstraints constraints() const { return constraints_; }
    void SetConstraints(BodyConstraints c);

    /// The body's own pose (not the transform's, which follows after each step).
    Vec3 position() const;
    Quat rotation() const;
    /// Teleports the body; its transform follows at once.
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    /// Radians per second.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);
    Vec3 worldCenterOfMass() const;

    /// Continuous force by default (acts during the next step).
    void ApplyForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Force away from `position` falling off linearly to 0 at `radius` (measured to the
    /// centre of mass); nothing beyond it.
    void ApplyExplosion(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                        float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    /// Stays the same while the body neither moves, wakes, nor is changed in how it moves
    /// (see PhysicsWorld3D::MotionStamp); 0 while it has no body in a world. A cheap "nothing
    /// happened to it" test for code that keeps something about a resting body.
    std::uint64_t MotionStamp() const;
    /// Watches the body (see PhysicsWorld3D::SetWatched); false, and nothing watched, while it
    /// has no body in a world. A body made afresh for this component is not watched.
    bool Watch(bool on);
    /// Grows whenever a watched body of any world changes.
    static std::uint64_t WatchedChangeStamp();
    void Sleep();
    void WakeUp();

    /// While its scene's write-back is held (PhysicsScene::HoldWriteBack), the transform of a
    /// body with this set still follows every step; others catch up when the hold ends.
    bool followsEveryStep() const { return followsEveryStep_; }
    void SetFollowsEveryStep(bool on) { followsEveryStep_ = on; }

    /// Takes a move of the transform (or of a parent) made since the last step into the body
    /// now, exactly as the next step would (a teleport that keeps the motion and wakes the
    /// body); nothing when there is none. Afterwards the body holds the pose it starts the next
    /// step from.
    void SyncTransform();
    /// Makes this body's dynamic state a bit-for-bit copy of `other`'s, across scenes: pose as
    /// held, velocities, pending forces, sleep state and countdown. Meant for two bodies of the
    /// same shapes and settings, which then go on alike. Wakes nothing; the transform follows
    /// the new pose without counting as a move. Pending shape changes of this body (a new
    /// scale) are applied first. A pending transform move of `other` is not seen: call its
    /// SyncTransform first. False (and nothing done) when either has no body in a world.
    bool CopyStateFrom(const Body& other);

    // Engine seams.
    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;
    void OnSceneChanged(Scene* from, Scene* to) override;

    /// Where this body's contacts stand when its world solves them: this component's own
    /// number, or that of the one it was copied from, so that a prediction scene's copy solves
    /// its contacts in the order its original does.
    std::uint64_t contactOrder() const { return contactOrder_; }
    void OnCopiedFrom(const Component& source) override;

    /// Engine internals: the body this component owns, or null while it has none.
    physics_detail::WorldBody3D* body() const { return body_; }
    void RebuildShapes();
    /// True while the component is disabling or being destroyed.
    bool goingAway() const { return goingAway_; }

private:
    friend class physics_detail::SceneWorld3D;
    void CreateBody();
    void RemoveBody();

    float mass_ = 1.0f;
    float linearDamping_ = 0.0f;
    float angularDamping_ = 0.05f;
    bool gravityOn_ = true;
    bool kinematic_ = false;
    BodyConstraints constraints_ = BodyConstraints::None;
    physics_detail::WorldBody3D* body_ = nullptr;
    bool goingAway_ = false;
    bool followsEveryStep_ = false;
    std::uint64_t contactOrder_ = InstanceId();
};

/// Any 3D collider. Abstract: the kinds are the classes below.
class Collider : public Component {
    SC_COMPONENT(Collider, Component)
public:
    static void Reflect(TypeBuilder<Collider>& t);
    ~Collider() override;

    bool trigger() const { return trigger_; }
    /// Takes effect from the next step.
    void SetTrigger(bool on);
    const PhysicsMaterial& material() const { return material_; }
    void SetMaterial(const PhysicsMaterial& m);
    /// World-space bounds; empty (zero) while the collider takes no part in physics.
    Bounds bounds() const;
    /// The Body this collider belongs to, or null.
    Body* attachedBody() const;
    /// As Body::SyncTransform, for the body this collider is a shape of (its own static
    /// body, or its Body's): afterwards bounds() shows where the transforms put it.
    void SyncTransform();

    // Engine seams.
    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;
    void OnSceneChanged(Scene* from, Scene* to) override;

    /// Engine internals: the shape of this collider relative to `bodyFrame` (its position and
    /// rotation; scale is taken from this collider's own transform).
    physics::ShapeDesc3D MakeShape(const Transform& bodyFrame) const;
    bool takingPart() const { return takingPart_; }
    /// As Body::contactOrder, for the static body of a collider without one.
    std::uint64_t contactOrder() const { return contactOrder_; }
    void OnCopiedFrom(const Component& source) override;
    /// Active and enabled, and not on its way out: a shape of its body from now on.
    bool WillTakePart() const { return !leaving_ && IsLive(); }
    physics_detail::WorldBody3D* body() const { return body_; }
    uint32_t shapeIndex() const { return shapeIndex_; }
    void SetBodySlot(physics_detail::WorldBody3D* b, uint32_t shape) {
        body_ = b;
        shapeIndex_ = shape;
    }

protected:
    /// Fills the kind-specific part of `s` (type, sizes in world units) for scale `scale`.
    virtual void FillShape(physics::ShapeDesc3D& s, Vec3 scale) const = 0;
    /// A shape parameter changed: rebuild the body it is part of.
    void ShapeChanged();

private:
    friend class physics_detail::SceneWorld3D;
    friend class Body;
    void Join();
    void Leave();

    bool trigger_ = false;
    PhysicsMaterial material_;
    bool takingPart_ = false;
    bool leaving_ = false;                        // from OnDisabledInternal until enabled again
    physics_detail::WorldBody3D* body_ = nullptr; // own static body or the Body's
    uint32_t shapeIndex_ = 0;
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
class PhysicsScene {
public:
    PhysicsScene() = default;
    explicit PhysicsScene(Scene& scene);

    /// The scene is loaded (an empty or stale handle is not valid).
    bool IsValid() const;
    bool IsEmpty() const { return !set_; }
    /// Advances the world by `step` seconds (one step), writes poses back and runs the contact
    /// hooks. Does nothing on an invalid handle.
    void Simulate(float step);
    /// For a world stepped many times in a row: while held, a step writes the poses back only
    /// to the transforms of bodies that follow every step (Body::SetFollowsEveryStep);
    /// the other bodies' transforms take the poses their bodies reached when the hold ends.
    /// Bodies and queries (poses, ray casts) are never held back, only the transforms.
    void HoldWriteBack(bool hold);
    bool RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance = physics::kInfinity,
                 int layerMask = int(physics::kRayMaskDefault)) const;
    Scene* scene() const;
    /// Bodies in the world, moving and static (0 for a scene that has no world yet).
    std::size_t BodyCount() const;
    /// Appends the world positions where shapes touch or overlap now, for the debug overlay.
    void TouchingPoints(std::vector<physics::ContactPoint3D>& out) const;
    /// Gives the bodies of this world's `mirror` colliders the contacts that the bodies of
    /// their originals have with each other in their own scenes' worlds, where at least one of
    /// the two is dynamic (see PhysicsWorld3D::CopyContactsFrom): a mirror whose state was just
    /// copied from its original then also steps on from the same contacts. Mirrors of this
    /// world's own bodies, and colliders without a body in a world, are skipped.
    void TakeContacts(std::span<const ColliderMirror> mirrors) const;

    bool operator==(const PhysicsScene& o) const { return scene() == o.scene() && set_ == o.set_; }

private:
    std::weak_ptr<Scene> scene_;
    bool set_ = false;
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
