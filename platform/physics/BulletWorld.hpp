// Internal to platform/physics: the 3D world's backend over Bullet, and what its files share.
//
// Layout of a body: one btRigidBody holds the solid shapes (or, when the body has only
// triggers, the trigger shapes, flagged CF_NO_CONTACT_RESPONSE). When a body has both, its
// trigger shapes go to a companion btCollisionObject with no contact response that is moved
// onto the rigid body before every step. Bullet's origin of a body is its centre of mass; the
// body's pose (the frame the caller sees) is that origin times the inverse of `com`.
//
// The backend is split by concept: BulletMemory.cpp (the allocator), BulletSolver.cpp (the
// contact-ordered solver and islands), BulletShapes.cpp (shapes and bounds), BulletContacts.cpp
// (contact events and contacts copied from another world), BulletQueries.cpp (ray casts,
// touching points) and BulletBodies.cpp (bodies, their motion and state, the step).
// Depends on: Bullet (single precision), WorldCore.hpp.
#pragma once

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/WorldCore.hpp"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <span>
#include <vector>

namespace sc::physics {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

/// Whether the allocator of BulletMemory.cpp is in place (it is installed while the program
/// starts; the backend asks, which also keeps that file in every program that makes a world).
bool BulletMemoryInstalled();

/// Where a shape of a body sits among its Bullet objects.
struct ShapePlace {
    uint8_t part = 0; // 0: the rigid body, 1: the trigger companion
    int child = -1;   // index in the part's compound, -1 when the shape is the part's root
};

/// One Bullet object of a body (the rigid body, or its trigger companion) and its shapes.
struct PartRec {
    btCollisionShape* root = nullptr;
    bool compound = false;
    bool mixedMaterials = false;
    uint32_t singleShape = 0;
    std::vector<uint32_t> childToShape;
};

struct BulletBody : BodyRecordOf<Dim3> {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCollisionObject> companion;
    PartRec parts[2];
    std::vector<ShapePlace> placed; // per shape
    std::vector<std::unique_ptr<btCollisionShape>> owned;
    btTransform com = btTransform::getIdentity();
    btTransform comInv = btTransform::getIdentity();
    bool comIdentity = true;
    btVector3 localInertia{0, 0, 0};
    bool kinematic = false, gravityOn = true, canSleep = true;
    uint8_t constraints = 0;
    uint64_t contactOrder = 0;
    uint64_t mirrorMark = 0; // the CopyContactsFrom call that last named it a mirror
    bool inWorld = false;
    WorldBackend<Dim3>* owner = nullptr;

    float Mass() const { return settings.mass; }
    bool Dynamic() const { return settings.mass > 0 && !kinematic; }
    uint32_t ShapeOf(int part, int child) const {
        const PartRec& p = parts[part];
        if (!p.compound) return p.singleShape;
        if (child < 0 || child >= int(p.childToShape.size()))
            return p.childToShape.empty() ? 0 : p.childToShape[0];
        return p.childToShape[size_t(child)];
    }
    btTransform Pose() const {
        const btTransform& t = rb->getWorldTransform();
        return comIdentity ? t : t * comInv;
    }
};

/// The contact-order key of the body an object belongs to (0 for an object of no record).
inline uint64_t ContactOrderOf(const btCollisionObject* o) {
    auto* b = static_cast<const BulletBody*>(o->getUserPointer());
    return b ? b->contactOrder : 0;
}
/// The two objects of a broadphase pair in the order of their contact-order keys (see
/// BulletSolver.cpp).
void OrderedPair(btBroadphasePair& pair, btCollisionObject*& first, btCollisionObject*& second);
void OrderedNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                         const btDispatcherInfo& info);

/// Bullet's dynamics world with the contacts solved in the order of the bodies' contact-order
/// keys, islands joined by the contacts that touch, and the bounds of resting bodies left alone
/// unless every body's are asked for (BulletSolver.cpp).
class OrderedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void calculateSimulationIslands() override;
    void updateAabbs() override;
    void solveConstraints(btContactSolverInfo& info) override;

private:
    void SortByContactOrder();

    // Kept across steps, so that a warm world allocates nothing here.
    btAlignedObjectArray<btCollisionObject*> bodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
    struct SortKey {
        uint64_t first, second; // the two bodies' contact-order keys, the smaller first
        int index;              // the manifold's place in manifolds_ before sorting
    };
    std::vector<SortKey> sortKeys_;
    std::vector<btPersistentManifold*> sortedManifolds_;
};

/// Bullet's global contact callbacks, set once for every world of the process (BulletContacts.cpp).
void InstallContactCallbacks();

template <>
struct WorldBackend<Dim3> : WorldCore<BulletBody> {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    OrderedWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<BulletBody*> withCompanion;
    bool lazyBounds = false; // see PhysicsWorld::SetRefreshAllBounds

    std::vector<const btPersistentManifold*> started; // manifolds that began in this step
    StepEvents3D events;
    // CopyContactsFrom's map from an original's slot (in the other world) to its mirror here,
    // valid where `mark` is the call's; kept, so that a warm call allocates nothing.
    struct MirrorSlot {
        BulletBody* mirror = nullptr;
        uint64_t mark = 0;
    };
    std::vector<MirrorSlot> mirrorOf;
    uint64_t mirrorMark = 0;
    btManifoldArray pairManifolds;
    // BuildShapes' working lists, kept so that rebuilding a body allocates nothing once warm.
    std::vector<uint32_t> scratchMainShapes;
    std::vector<uint32_t> scratchMembers;

    WorldBackend();
    ~WorldBackend();
    /// A 3D world takes every change, also from a contact hook: its events come after the step.
    static constexpr bool Busy() { return false; }

    // --- Bodies and their motion (BulletBodies.cpp) ------------------------------------
    void Create(BulletBody& b, const BodyDesc3D& desc);
    void Destroy(BulletBody& b);
    void Enable(BulletBody& b, bool on);
    void Describe(const BulletBody& b, BodyDesc3D& d) const;
    void ApplySettings(BulletBody& b, const BodySettings& s);
    /// Re-enters a body in the world when a change moves it between the static, kinematic and
    /// dynamic classes, so that Bullet files it under the right broadphase group.
    void ChangeMotionClass(BulletBody& b, float mass, bool kinematic);
    void Detach(BulletBody& b);
    void Attach(BulletBody& b);
    void ApplyGravityFlag(BulletBody& b);
    void ApplyActivation(BulletBody& b);
    /// Mass, inertia, flags and factors of the rigid body from the record's settings.
    void ApplyMotion(BulletBody& b);
    void ApplyFactors(BulletBody& b);
    void ApplyCompanionFlags(BulletBody& b);
    void SetBtPose(BulletBody& b, const btTransform& pose);
    /// Centre-of-mass frames as such (see BulletBodies.cpp).
    void SetBtFrames(BulletBody& b, const btTransform& frame, const btTransform& lastFrame);
    void BoundsAfterSleep(BulletBody& b, bool wasActive);
    /// Wakes the dynamic bodies that touch `b` (before it goes away, changes or moves).
    void WakeTouching(BulletBody& b);
    void SetGravity(Vec3 g) { world.setGravity(ToBt(g)); }
    Vec3 Gravity() const { return FromBt(world.getGravity()); }
    // The pose is the centre-of-mass frame times the inverse of `com`; the centre of mass is
    // Bullet's origin of the body.
    Vec3 Position(const BulletBody& b) const { return FromBt(b.Pose().getOrigin()); }
    Quat Rotation(const BulletBody& b) const { return FromBt(b.Pose().getRotation()); }
    Vec3 Velocity(const BulletBody& b) const { return FromBt(b.rb->getLinearVelocity()); }
    Vec3 AngularVelocity(const BulletBody& b) const { return FromBt(b.rb->getAngularVelocity()); }
    Vec3 WorldCenterOfMass(const BulletBody& b) const {
        return FromBt(b.rb->getWorldTransform().getOrigin());
    }
    void SetGravityOn(BulletBody& b, bool on);
    void SetConstraints(BulletBody& b, uint8_t locks);
    void SetPose(BulletBody& b, Vec3 position, Quat rotation);
    void SetVelocity(BulletBody& b, Vec3 v);
    void SetAngularVelocity(BulletBody& b, Vec3 w);
    bool IsSleeping(const BulletBody& b) const;
    void Sleep(BulletBody& b);
    void WakeUp(BulletBody& b);
    BodyState3D GetState(const BulletBody& b) const;
    void SetState(BulletBody& b, const BodyState3D& s);
    /// The lanes of a state that carry numbers (not the padding of Bullet's vectors) are finite.
    static bool Finite(const BodyState3D& s);
    void ApplyForce(BulletBody& b, Vec3 v, ForceMode mode);
    void Step(float dt);
    void SetRefreshAllBounds(bool all) {
        lazyBounds = !all;
        world.setForceUpdateAllAabbs(all);
    }

    // --- Shapes (BulletShapes.cpp) ------------------------------------------------------
    /// (Re)builds the Bullet shapes of a body from its shape descriptions. The body is detached.
    void BuildShapes(BulletBody& b);
    void ConfigureObject(btCollisionObject& o, BulletBody& b, int part);
    /// Shapes changed: rebuild while keeping pose and velocities. With `reuseShapes` the shapes
    /// built last stand as they are (only their trigger flags changed, and no shape moved
    /// between the body and its companion): the body is set up and put back into the world as a
    /// full rebuild does, without making its shapes again (a hull is worked out anew otherwise).
    void Rebuild(BulletBody& b, bool reuseShapes = false);
    Bounds3 ShapeBounds(const BulletBody& b, uint32_t shape) const;
    /// The face changed the body's shape descriptions (all of them, or one's trigger flag).
    void ShapesChanged(BulletBody& b) { Rebuild(b); }
    void TriggerChanged(BulletBody& b, uint32_t shape);

    // --- Contacts (BulletContacts.cpp) --------------------------------------------------
    /// The step's events from the manifolds that began in it.
    void CollectEvents();
    void CopyContactsFrom(const WorldBackend& src, std::span<const PhysicsWorld3D::Mirror> mirrors);

    // --- Queries (BulletQueries.cpp) ----------------------------------------------------
    bool RayCast(Vec3 origin, Vec3 dir, float length, uint32_t layerMask, WorldRayHit3D& hit) const;
    void TouchingPoints(std::vector<ContactPoint3D>& out) const;
};

} // namespace sc::physics
