// Internal to platform/physics: the per-scene world of each dimension (a scene extension) that
// holds the bodies of the components, syncs them with transforms around each step and calls the
// contact hooks; and the engine system that steps the game scenes in the frame loop.
//
// SceneWorld<D> is written once for both dimensions and instantiated for Dim3 and Dim2
// (SceneWorld.cpp); what differs between them (how a transform shows a pose, which hooks a
// contact calls) is SceneDim<D>.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/physics/PhysicsWorld.hpp"

#include <memory>
#include <vector>

namespace sc::physics_detail {

using physics::Dim2;
using physics::Dim3;

/// How each dimension's bodies meet transforms and behaviours.
template <class D>
struct SceneDim;

template <>
struct SceneDim<Dim3> {
    static Vec3 Position(const Transform& t) { return t.position(); }
    static Quat Rotation(const Transform& t) { return t.rotation(); }
    /// The body's pose to the transform, as after a step (the stamp does not count it).
    static void Write(Transform& t, Vec3 p, Quat q) { t.SetWorldPoseFromPhysics(p, q); }
    /// What a transform is given when code sets a body's rotation.
    static Quat Written(Quat q) { return q.Normalized(); }
    /// A pose set on a component with no body goes to its transform.
    static void Place(Transform& t, Vec3 p) { t.SetPosition(p); }
    static void Turn(Transform& t, Quat q) { t.SetRotation(q); }
    static constexpr const char* kHandle = "PhysicsScene";
    static constexpr const char* kTriggerHook = "OnTriggerEntry";
    static constexpr const char* kCollisionHook = "OnCollision";
    static void Trigger(Behaviour& b, Collider& other) { b.OnTriggerEntry(other); }
    static void Collide(Behaviour& b, const Collision& c) { b.OnCollision(c); }
};

/// A 2D body lives in the x-y plane; its rotation is the transform's about z, in degrees in
/// (-180, 180]. The transform keeps its own depth.
template <>
struct SceneDim<Dim2> {
    static Vec2 Position(const Transform& t) {
        Vec3 p = t.position();
        return {p.x, p.y};
    }
    static float Rotation(const Transform& t) {
        float z = t.euler().z;
        return z > 180.0f ? z - 360.0f : z;
    }
    static void Write(Transform& t, Vec2 p, float degrees) {
        t.SetWorldPoseFromPhysics({p.x, p.y, t.position().z}, Quat::FromEuler(0, 0, degrees));
    }
    static float Written(float degrees) { return degrees; }
    static void Place(Transform& t, Vec2 p) { t.SetPosition({p.x, p.y, t.position().z}); }
    static void Turn(Transform& t, float degrees) { t.SetRotation(Quat::FromEuler(0, 0, degrees)); }
    static constexpr const char* kHandle = "PhysicsScene2D";
    static constexpr const char* kTriggerHook = "OnTriggerEntry2D";
    static constexpr const char* kCollisionHook = "OnCollision2D";
    static void Trigger(Behaviour& b, Collider2D& other) { b.OnTriggerEntry2D(other); }
    static void Collide(Behaviour& b, const Collision2D& c) { b.OnCollision2D(c); }
};

/// What the sync before every step checks of one shape, cached so that it does not chase
/// component links: the collider's object, its transform (null when it is the body's own) and
/// the transform stamp and layer last seen.
struct ShapeSync {
    SceneObject* object = nullptr;
    Transform* transform = nullptr;
    std::uint64_t stamp = 0;
    int layer = 0;
};

/// One body of a scene's world and what it stands for. Lives exactly as long as its body.
/// The fields the per-step sync reads come first; the first shape's sync data is inline (most
/// bodies have one shape).
template <class D>
struct WorldBody {
    using Body = typename D::Body;
    using Collider = typename D::Collider;

    Transform* transform = nullptr; // its object's: the body's pose
    std::uint64_t stamp = 0;        // that transform's stamp after our last write
    physics::BodyId id;
    uint32_t shapeCount = 0;
    ShapeSync shape0;
    std::vector<ShapeSync> moreShapes; // shapes 1..n-1
    SceneWorld<D>* world = nullptr;
    Body* rigidbody = nullptr;      // owner of a moving body
    Collider* standalone = nullptr; // owner of a static collider's body
    SceneObject* object = nullptr;
    std::vector<Collider*> colliders; // shape index -> collider (null: destroyed while suspended)
    Vec3 scale{1, 1, 1};
    BodyPresence presence =
        BodyPresence::InWorld; // Suspended: object inactive, out of the world, records kept
    bool dirty = false;        // a shape parameter changed while suspended
    bool heldBack = false;     // moved during a held write-back, its transform not yet written

    bool suspended() const { return presence == BodyPresence::Suspended; }
    ShapeSync& Sync(size_t k) { return k == 0 ? shape0 : moreShapes[k - 1]; }
};

template <class D>
class SceneWorld final : public SceneExtension {
public:
    using Body = typename D::Body;
    using Collider = typename D::Collider;
    using Record = WorldBody<D>;
    using Vec = typename D::Vec;

    explicit SceneWorld(Scene& scene);
    ~SceneWorld() override;

    static SceneWorld* For(SceneObject& g); ///< Null when the object has no loaded scene.

    /// A body for `rb` (rigidbody != null) or for a static collider.
    Record* Create(Body* rb, Collider* standalone);
    /// Removes the body at once and clears the owners' links to it.
    void Remove(Record* b);
    /// Rebuilds the shapes of a body from its owner's colliders.
    void Rebuild(Record& b);
    /// Takes a body out of the world while its object is inactive, keeping every record, so
    /// that an object switched off and on again (a prediction copy every run) allocates nothing.
    void Suspend(Record& b);
    /// Back into the world at its transform's pose, at rest; rebuilds the shapes first when
    /// its colliders or their placement changed meanwhile.
    void Resume(Record& b);
    /// Pre-sync, one step of dt, write-back, contact hooks. False when nothing was stepped (a
    /// step asked for from inside this world's own step, or one the world refused).
    bool Step(float dt);
    bool RayCast(Vec origin, Vec direction, typename D::SceneRayHit& hit, float maxDistance,
                 int layerMask) const;
    /// What the pre-sync does for one body: takes the changes to its transforms since our last
    /// write into it. A moved transform teleports the body unless `teleport` is false (the
    /// caller is about to set the pose itself); a new scale or a child collider's new
    /// placement rebuilds its shapes; a new layer goes to its shapes.
    void SyncBody(Record& b, bool teleport);
    /// The body's pose to its transform, as after a step (the stamp does not count it).
    void WriteBack(Record& b);
    /// See PhysicsScene::HoldWriteBack; ending the hold writes back what it held.
    void HoldWriteBack(bool hold);

    typename D::World world;
    Scene& scene;
    // PhysicsScene::TakeContacts' working lists (3D), kept so that a warm call allocates nothing.
    std::vector<physics::PhysicsWorld3D::Mirror> mirrors;
    std::vector<const SceneWorld*> mirrorSources;

private:
    void CollectColliders(Record& b, std::vector<Collider*>& out, bool resuming = false);
    void CollectShapes(Record& b, std::vector<typename D::ShapeDesc>& shapes);
    typename D::BodyDesc Describe(Record& b);
    void SyncBeforeStep();
    void WriteBackMoved();
    void Dispatch();
    /// The one checked move of a body's presence (see BodyPresence).
    void Enter(Record& b, BodyPresence to);
    Record* RecordOf(physics::BodyId id) const {
        return reinterpret_cast<Record*>(uintptr_t(world.UserData(id)));
    }

    std::vector<std::unique_ptr<Record>> bodies_;
    bool stepping_ = false;
    bool holdWriteBack_ = false;
    std::vector<Record*> heldBack_;                 // bodies whose transforms wait for the hold's end
    std::uint64_t syncedEpoch_ = ~std::uint64_t{0}; // global change stamp at the last sync
    // Scratch storage kept across steps.
    std::vector<physics::ContactEvent> events_;
    std::vector<typename D::ContactPoint> points_;
    std::vector<typename D::Contact> contacts_;
    std::vector<std::shared_ptr<Component>> receivers_;
    std::vector<Collider*> collect_, walk_;
    std::vector<typename D::ShapeDesc> shapes_;
};

extern template class SceneWorld<Dim3>;
extern template class SceneWorld<Dim2>;
using SceneWorld3D = SceneWorld<Dim3>;
using SceneWorld2D = SceneWorld<Dim2>;
using WorldBody3D = WorldBody<Dim3>;
using WorldBody2D = WorldBody<Dim2>;

/// Steps the game scenes (private-mode scenes excluded) in every fixed step.
class PhysicsSystem final : public EngineSystem {
public:
    void OnFixedStep(float dt) override;

    bool autoStep = true;
    Vec3 gravity{0, -9.81f, 0};
    Vec2 gravity2D{0, -9.81f};
    /// Where mesh colliders of this engine find the points of a named mesh; may be empty.
    MeshCollider::MeshSource meshSource;

    template <class D>
    typename D::Vec& GravityOf() {
        if constexpr (D::k3D)
            return gravity;
        else
            return gravity2D;
    }
    /// The game scenes (open ones with no private physics, and the survive-loads holder).
    void GameScenes(std::vector<std::weak_ptr<Scene>>& out) const;
    /// Closest hit among the game scenes' worlds of dimension D.
    template <class D>
    bool RayCast(typename D::Vec origin, typename D::Vec direction, typename D::SceneRayHit& hit,
                 float maxDistance, int layerMask);
    /// Gravity of every world of dimension D, present and future.
    template <class D>
    void SetGravity(typename D::Vec g);

private:
    std::vector<std::weak_ptr<Scene>> scratch_, queryScratch_;
};

/// The running engine's physics system (for the facades, Physics and Physics2D).
PhysicsSystem& System();
/// The physics system of `runner`.
PhysicsSystem& SystemOf(Runner& runner);

} // namespace sc::physics_detail
