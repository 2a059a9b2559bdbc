// Internal to platform/physics: the per-scene worlds (scene extensions) that hold the bodies
// of the components, sync them with transforms around each step and dispatch contact hooks;
// and the engine system that steps the game scenes in the frame loop.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/physics/PhysicsWorld2D.hpp"
#include "platform/physics/PhysicsWorld3D.hpp"

#include <memory>
#include <vector>

namespace sc::physics_detail {

class SceneWorld3D;
class SceneWorld2D;

/// What the sync before every step checks of one shape, cached so that it does not chase
/// component links: the collider's object, its transform (null when it is the body's own) and
/// the transform stamp and layer last seen.
struct ShapeSync {
    SceneObject* object = nullptr;
    Transform* transform = nullptr;
    std::uint64_t stamp = 0;
    int layer = 0;
};

/// One body of a scene's 3D world and what it stands for. Lives exactly as long as its body.
/// The fields the per-step sync reads come first; the first shape's sync data is inline (most
/// bodies have one shape).
struct WorldBody3D {
    Transform* transform = nullptr; // its object's: the body's pose
    std::uint64_t stamp = 0;        // that transform's stamp after our last write
    physics::BodyId id;
    uint32_t shapeCount = 0;
    ShapeSync shape0;
    std::vector<ShapeSync> moreShapes; // shapes 1..n-1
    SceneWorld3D* world = nullptr;
    Body* rigidbody = nullptr;      // owner of a moving body
    Collider* standalone = nullptr; // owner of a static collider's body
    SceneObject* object = nullptr;
    std::vector<Collider*> colliders; // shape index -> collider (null: destroyed while suspended)
    Vec3 scale{1, 1, 1};
    bool suspended = false; // its object went inactive: out of the world, records kept
    bool dirty = false;     // a shape parameter changed while suspended
    bool heldBack = false;  // moved during a held write-back, its transform not yet written

    ShapeSync& Sync(size_t k) { return k == 0 ? shape0 : moreShapes[k - 1]; }
};

class SceneWorld3D final : public SceneExtension {
public:
    explicit SceneWorld3D(Scene& scene);
    ~SceneWorld3D() override;

    static SceneWorld3D* For(SceneObject& g); ///< Null when the object has no loaded scene.

    /// A body for `rb` (rigidbody != null) or for a static collider.
    WorldBody3D* Create(Body* rb, Collider* standalone);
    /// Removes the body at once and clears the owners' links to it.
    void Remove(WorldBody3D* b);
    /// Rebuilds the shapes of a body from its owner's colliders.
    void Rebuild(WorldBody3D& b);
    /// Takes a body out of the world while its object is inactive, keeping every record, so
    /// that an object switched off and on again (a prediction copy every run) allocates nothing.
    void Suspend(WorldBody3D& b);
    /// Back into the world at its transform's pose, at rest; rebuilds the shapes first when
    /// its colliders or their placement changed meanwhile.
    void Resume(WorldBody3D& b);
    /// Pre-sync, one step of dt, write-back, contact hooks.
    void Step(float dt);
    bool RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) const;
    /// What the pre-sync does for one body: takes the changes to its transforms since our last
    /// write into it. A moved transform teleports the body unless `teleport` is false (the
    /// caller is about to set the pose itself); a new scale or a child collider's new
    /// placement rebuilds its shapes; a new layer goes to its shapes.
    void SyncBody(WorldBody3D& b, bool teleport);
    /// The body's pose to its transform, as after a step (the stamp does not count it).
    void WriteBack(WorldBody3D& b);
    /// See PhysicsScene::HoldWriteBack; ending the hold writes back what it held.
    void HoldWriteBack(bool hold);

    physics::PhysicsWorld3D world;
    Scene& scene;
    // PhysicsScene::TakeContacts' working lists, kept so that a warm call allocates nothing.
    std::vector<physics::PhysicsWorld3D::Mirror> mirrors;
    std::vector<const SceneWorld3D*> mirrorSources;

private:
    void CollectColliders(WorldBody3D& b, std::vector<Collider*>& out);
    void CollectShapes(WorldBody3D& b, std::vector<physics::ShapeDesc3D>& shapes);
    physics::BodyDesc3D Describe(WorldBody3D& b);
    void SyncBeforeStep();
    void WriteBack();
    void Dispatch();

    std::vector<std::unique_ptr<WorldBody3D>> bodies_;
    bool stepping_ = false;
    bool holdWriteBack_ = false;
    std::vector<WorldBody3D*> heldBack_;            // bodies whose transforms wait for the hold's end
    std::uint64_t syncedEpoch_ = ~std::uint64_t{0}; // global change stamp at the last sync
    // Scratch storage kept across steps.
    std::vector<physics::ContactEvent3D> events_;
    std::vector<physics::ContactPoint3D> points_;
    std::vector<ContactPoint> contacts_;
    std::vector<std::shared_ptr<Component>> receivers_;
    std::vector<Collider*> collect_, walk_;
    std::vector<physics::ShapeDesc3D> shapes_;
};

struct WorldBody2D {
    SceneWorld2D* world = nullptr;
    physics::BodyId id;
    Body2D* rigidbody = nullptr;
    Collider2D* standalone = nullptr;
    SceneObject* object = nullptr;
    std::vector<Collider2D*> colliders; // null: destroyed while suspended
    std::vector<int> layers;
    std::uint64_t stamp = 0;
    bool suspended = false;
    bool dirty = false;
};

class SceneWorld2D final : public SceneExtension {
public:
    explicit SceneWorld2D(Scene& scene);
    ~SceneWorld2D() override;
    static SceneWorld2D* For(SceneObject& g);

    WorldBody2D* Create(Body2D* rb, Collider2D* standalone);
    void Remove(WorldBody2D* b);
    void Rebuild(WorldBody2D& b);
    /// As SceneWorld3D::Suspend / Resume.
    void Suspend(WorldBody2D& b);
    void Resume(WorldBody2D& b);
    /// False when the world refused to step (see PhysicsWorld2D::Step).
    bool Step(float dt);
    /// As SceneWorld3D::SyncBody and WriteBack.
    void SyncBody(WorldBody2D& b, bool teleport);
    void WriteBack(WorldBody2D& b);
    RayHit2D RayCast(Vec2 origin, Vec2 direction, float distance, int layerMask) const;

    physics::PhysicsWorld2D world;
    Scene& scene;

private:
    void CollectColliders(WorldBody2D& b, std::vector<Collider2D*>& out);
    void Dispatch();

    std::vector<std::unique_ptr<WorldBody2D>> bodies_;
    bool stepping_ = false;
    std::uint64_t syncedEpoch_ = ~std::uint64_t{0}; // global change stamp at the last sync
    std::vector<physics::ContactEvent2D> events_;
    std::vector<physics::ContactPoint2D> points_;
    std::vector<ContactPoint2D> contacts_;
    std::vector<std::shared_ptr<Component>> receivers_;
    std::vector<Collider2D*> collect_, walk_;
    std::vector<physics::ShapeDesc2D> shapes_;
};

/// Steps the game scenes (private-mode scenes excluded) in every fixed step.
class PhysicsSystem final : public EngineSystem {
public:
    void OnFixedStep(float dt) override;

    bool autoStep = true;
    Vec3 gravity{0, -9.81f, 0};
    /// Where mesh colliders of this engine find the points of a named mesh; may be empty.
    MeshCollider::MeshSource meshSource;
    Vec2 gravity2D{0, -9.81f};

    /// The game scenes (open ones with no private physics, and the survive-loads holder).
    void GameScenes(std::vector<std::weak_ptr<Scene>>& out) const;
    bool RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask);
    RayHit2D RayCast2D(Vec2 origin, Vec2 direction, float distance, int layerMask);

private:
    std::vector<std::weak_ptr<Scene>> scratch_, queryScratch_;
};

PhysicsSystem& System();

/// Pose of a transform as a body sees it (2D: x, y and the rotation about z in degrees).
Vec2 Position2D(const Transform& t);
float Rotation2D(const Transform& t);

} // namespace sc::physics_detail
