// The bodies of the 3D world: a body's Bullet objects made from its description, its motion
// class and settings, its pose, motion and sleep, its state copied bit for bit, forces, and the
// step. The face (PhysicsWorld.cpp) has checked ids and values before anything here runs.
#include "platform/physics/BulletWorld.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sc::physics {
namespace {

float BulletDamping(float perSecond) {
    // Bullet scales velocity by (1 - d)^dt per step; exp(-perSecond·dt) needs d = 1 - exp(-perSecond).
    if (!(perSecond > 0)) return 0;
    return 1.0f - std::exp(-perSecond);
}

} // namespace

WorldBackend<Dim3>::WorldBackend() {
    [[maybe_unused]] const bool pooled = BulletMemoryInstalled();
    InstallContactCallbacks();
    dispatcher.setNearCallback(OrderedNearCallback);
    world.setGravity(btVector3(0, -9.81f, 0));
}

WorldBackend<Dim3>::~WorldBackend() {
    // Bodies go before the world; the world member's destructor then finds it empty.
    for (Slot& s : slots)
        if (s.body) Detach(*s.body);
}

void WorldBackend<Dim3>::Create(BulletBody& b, const BodyDesc3D& desc) {
    b.owner = this;
    b.settings.mass = std::max(0.0f, desc.mass);
    b.kinematic = desc.kinematic;
    b.gravityOn = desc.gravityOn;
    b.canSleep = desc.canSleep;
    b.constraints = desc.constraints;
    b.contactOrder = desc.contactOrder;
    BuildShapes(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.parts[0].root);
    b.rb = std::make_unique<btRigidBody>(info);
    ConfigureObject(*b.rb, b, 0);
    if (b.parts[1].root) {
        b.companion = std::make_unique<btCollisionObject>();
        ConfigureObject(*b.companion, b, 1);
        b.rb->setIgnoreCollisionCheck(b.companion.get(), true);
        b.companion->setIgnoreCollisionCheck(b.rb.get(), true);
        withCompanion.push_back(&b);
    }
    ApplyMotion(b);
    ApplyCompanionFlags(b);
    SetBtPose(b, btTransform(ToBt(desc.rotation.Normalized()), ToBt(desc.position)));
    if (b.Dynamic()) {
        b.rb->setLinearVelocity(ToBt(desc.velocity) * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(ToBt(desc.angularVelocity) * b.rb->getAngularFactor());
    }
    Attach(b);
}

void WorldBackend<Dim3>::Destroy(BulletBody& b) {
    WakeTouching(b);
    Detach(b);
    if (b.companion) std::erase(withCompanion, &b);
}

void WorldBackend<Dim3>::Enable(BulletBody& b, bool on) {
    if (!on) {
        WakeTouching(b);
        Detach(b);
        return;
    }
    b.rb->clearForces();
    Attach(b);
}

void WorldBackend<Dim3>::Describe(const BulletBody& b, BodyDesc3D& d) const {
    btTransform pose = b.Pose();
    d.position = FromBt(pose.getOrigin());
    d.rotation = FromBt(pose.getRotation());
    d.velocity = FromBt(b.rb->getLinearVelocity());
    d.angularVelocity = FromBt(b.rb->getAngularVelocity());
    d.kinematic = b.kinematic;
    d.gravityOn = b.gravityOn;
    d.constraints = b.constraints;
    d.canSleep = b.canSleep;
    d.contactOrder = b.contactOrder;
}

void WorldBackend<Dim3>::ApplySettings(BulletBody& b, const BodySettings& s) {
    const float mass = std::max(0.0f, s.mass);
    b.settings.linearDamping = s.linearDamping;
    b.settings.angularDamping = s.angularDamping;
    b.rb->setDamping(BulletDamping(s.linearDamping), BulletDamping(s.angularDamping));
    if (b.settings.mass != mass) ChangeMotionClass(b, mass, b.kinematic);
}

void WorldBackend<Dim3>::ChangeMotionClass(BulletBody& b, float mass, bool kinematic) {
    bool wasDynamic = b.Dynamic(), wasKinematic = b.kinematic;
    btTransform pose = b.Pose();
    btVector3 v = b.rb->getLinearVelocity(), av = b.rb->getAngularVelocity();
    b.settings.mass = mass;
    b.kinematic = kinematic;
    if (wasDynamic == b.Dynamic() && wasKinematic == b.kinematic) {
        ApplyMotion(b);
        if (b.Dynamic()) {
            b.rb->setLinearVelocity(v * b.rb->getLinearFactor());
            b.rb->setAngularVelocity(av * b.rb->getAngularFactor());
        }
        return;
    }
    WakeTouching(b);
    Detach(b);
    ApplyMotion(b);
    ApplyCompanionFlags(b);
    SetBtPose(b, pose);
    if (b.Dynamic() && wasDynamic) {
        b.rb->setLinearVelocity(v * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(av * b.rb->getAngularFactor());
    }
    Attach(b);
}

void WorldBackend<Dim3>::Detach(BulletBody& b) {
    if (!b.inWorld) return;
    if (b.companion) world.removeCollisionObject(b.companion.get());
    world.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

void WorldBackend<Dim3>::Attach(BulletBody& b) {
    if (b.inWorld || !b.enabled) return;
    world.addRigidBody(b.rb.get());
    if (b.companion) {
        bool dynamicClass = !(b.rb->isStaticOrKinematicObject());
        int group = dynamicClass ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::StaticFilter;
        int mask = dynamicClass ? btBroadphaseProxy::AllFilter
                                : (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        b.companion->setWorldTransform(b.rb->getWorldTransform());
        world.addCollisionObject(b.companion.get(), group, mask);
    }
    b.inWorld = true;
    ApplyGravityFlag(b);
    ApplyActivation(b);
}

void WorldBackend<Dim3>::ApplyGravityFlag(BulletBody& b) {
    btRigidBody& rb = *b.rb;
    if (b.gravityOn) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world.getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
}

void WorldBackend<Dim3>::ApplyActivation(BulletBody& b) {
    btRigidBody& rb = *b.rb;
    // Kinematic bodies may deactivate too: an always-active kinematic body keeps every
    // body resting on it awake. Moving one wakes it and what touches it.
    if (b.kinematic || b.Dynamic()) {
        rb.forceActivationState(b.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        rb.setDeactivationTime(0);
    }
    if (b.companion)
        b.companion->forceActivationState(b.Dynamic() || b.kinematic ? DISABLE_DEACTIVATION
                                                                     : ISLAND_SLEEPING);
}

void WorldBackend<Dim3>::ApplyMotion(BulletBody& b) {
    btRigidBody& rb = *b.rb;
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.Dynamic()) {
        btVector3 inertia(0, 0, 0);
        if (b.parts[0].root && b.parts[0].root->getShapeType() != EMPTY_SHAPE_PROXYTYPE)
            b.parts[0].root->calculateLocalInertia(b.Mass(), inertia);
        else
            inertia = btVector3(1, 1, 1) * (b.Mass() / 6.0f);
        b.localInertia = inertia;
        rb.setMassProps(b.Mass(), inertia);
        rb.setCollisionFlags(flags);
    } else {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(b.kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                                         : (flags | btCollisionObject::CF_STATIC_OBJECT));
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    rb.updateInertiaTensor();
    rb.setDamping(BulletDamping(b.settings.linearDamping), BulletDamping(b.settings.angularDamping));
    ApplyFactors(b);
}

void WorldBackend<Dim3>::ApplyFactors(BulletBody& b) {
    btRigidBody& rb = *b.rb;
    uint8_t c = b.constraints;
    btVector3 lf(c & kLockMoveX ? 0.f : 1.f, c & kLockMoveY ? 0.f : 1.f, c & kLockMoveZ ? 0.f : 1.f);
    btVector3 af(c & kLockTurnX ? 0.f : 1.f, c & kLockTurnY ? 0.f : 1.f, c & kLockTurnZ ? 0.f : 1.f);
    rb.setLinearFactor(lf);
    rb.setAngularFactor(af);
    rb.setLinearVelocity(rb.getLinearVelocity() * lf);
    rb.setAngularVelocity(rb.getAngularVelocity() * af);
}

void WorldBackend<Dim3>::ApplyCompanionFlags(BulletBody& b) {
    if (!b.companion) return;
    int flags = b.companion->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    flags |= b.Dynamic() || b.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                        : btCollisionObject::CF_STATIC_OBJECT;
    b.companion->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void WorldBackend<Dim3>::SetBtPose(BulletBody& b, const btTransform& pose) {
    btTransform t = b.comIdentity ? pose : pose * b.com;
    SetBtFrames(b, t, t);
}

// The world inertia follows the new basis, as it does after Bullet's own integration; left
// alone it would be that of the old rotation for a step.
void WorldBackend<Dim3>::SetBtFrames(BulletBody& b, const btTransform& frame, const btTransform& lastFrame) {
    b.rb->setWorldTransform(frame);
    b.rb->setInterpolationWorldTransform(lastFrame);
    b.rb->updateInertiaTensor();
    if (b.companion) {
        b.companion->setWorldTransform(frame);
        b.companion->setInterpolationWorldTransform(lastFrame);
    }
    if (b.inWorld) {
        world.updateSingleAabb(b.rb.get());
        if (b.companion) world.updateSingleAabb(b.companion.get());
    }
}

// With lazy bounds a step refreshes only the bounds of bodies that take part in it: one that
// stops taking part other than by falling asleep in a step (where it stood still since its
// bounds were made) has them made for where it stands now.
void WorldBackend<Dim3>::BoundsAfterSleep(BulletBody& b, bool wasActive) {
    if (!lazyBounds || !b.inWorld || !wasActive || b.rb->isActive()) return;
    world.updateSingleAabb(b.rb.get());
    if (b.companion) world.updateSingleAabb(b.companion.get());
}

void WorldBackend<Dim3>::WakeTouching(BulletBody& b) {
    if (!b.inWorld) return;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const btCollisionObject* other = nullptr;
        if (o0->getUserPointer() == &b)
            other = o1;
        else if (o1->getUserPointer() == &b)
            other = o0;
        if (other && !other->isStaticOrKinematicObject()) {
            const_cast<btCollisionObject*>(other)->activate(true);
            if (auto* woken = static_cast<BulletBody*>(other->getUserPointer())) Stamp(*woken);
        }
    }
}

// --- Pose, motion and sleep ----------------------------------------------------------------

void WorldBackend<Dim3>::SetGravityOn(BulletBody& b, bool on) {
    b.gravityOn = on;
    ApplyGravityFlag(b);
    if (b.Dynamic()) b.rb->activate(true);
}

void WorldBackend<Dim3>::SetConstraints(BulletBody& b, uint8_t locks) {
    b.constraints = locks;
    ApplyFactors(b);
    if (b.Dynamic()) b.rb->activate(true);
}

void WorldBackend<Dim3>::SetPose(BulletBody& b, Vec3 position, Quat rotation) {
    if (!b.Dynamic()) WakeTouching(b);
    SetBtPose(b, btTransform(ToBt(rotation.Normalized()), ToBt(position)));
    if (b.Dynamic() || b.kinematic) b.rb->activate(true);
}

void WorldBackend<Dim3>::SetVelocity(BulletBody& b, Vec3 v) {
    if (!b.Dynamic()) return;
    b.rb->setLinearVelocity(ToBt(v) * b.rb->getLinearFactor());
    if (v != Vec3{}) b.rb->activate(true);
}

void WorldBackend<Dim3>::SetAngularVelocity(BulletBody& b, Vec3 w) {
    if (!b.Dynamic()) return;
    b.rb->setAngularVelocity(ToBt(w) * b.rb->getAngularFactor());
    if (w != Vec3{}) b.rb->activate(true);
}

bool WorldBackend<Dim3>::IsSleeping(const BulletBody& b) const {
    return b.Dynamic() && b.rb->getActivationState() == ISLAND_SLEEPING;
}

void WorldBackend<Dim3>::Sleep(BulletBody& b) {
    if (!b.Dynamic()) return;
    const bool wasActive = b.rb->isActive();
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    b.rb->forceActivationState(ISLAND_SLEEPING);
    BoundsAfterSleep(b, wasActive);
}

void WorldBackend<Dim3>::WakeUp(BulletBody& b) {
    if (!b.Dynamic()) return;
    b.rb->forceActivationState(b.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b.rb->setDeactivationTime(0);
}

// --- State ---------------------------------------------------------------------------------

namespace {
// The state's fields are Bullet's own values copied as bytes, padding lanes included, so that
// nothing is rounded or renormalised on the way.
static_assert(sizeof(btTransform) == sizeof(BodyState3D::frame), "single-precision Bullet expected");
static_assert(sizeof(btVector3) == sizeof(BodyState3D::velocity));

void ToRaw(const btTransform& t, float (&out)[16]) {
    std::memcpy(out, &t, sizeof out);
}
void ToRaw(const btVector3& v, float (&out)[4]) {
    std::memcpy(out, &v, sizeof out);
}
btTransform TransformOf(const float (&raw)[16]) {
    btTransform t;
    std::memcpy(static_cast<void*>(&t), raw, sizeof raw);
    return t;
}
btVector3 VectorOf(const float (&raw)[4]) {
    btVector3 v;
    std::memcpy(static_cast<void*>(&v), raw, sizeof raw);
    return v;
}
} // namespace

BodyState3D WorldBackend<Dim3>::GetState(const BulletBody& b) const {
    BodyState3D s;
    const btRigidBody& rb = *b.rb;
    ToRaw(rb.getWorldTransform(), s.frame);
    ToRaw(rb.getInterpolationWorldTransform(), s.lastFrame);
    ToRaw(rb.getLinearVelocity(), s.velocity);
    ToRaw(rb.getAngularVelocity(), s.angularVelocity);
    ToRaw(rb.getTotalForce(), s.force);
    ToRaw(rb.getTotalTorque(), s.torque);
    s.activation = rb.getActivationState();
    s.sleepTimer = rb.getDeactivationTime();
    return s;
}

bool WorldBackend<Dim3>::Finite(const BodyState3D& s) {
    auto lanes = [](const float* v) {
        return guard::Finite(v[0]) && guard::Finite(v[1]) && guard::Finite(v[2]);
    };
    for (int row = 0; row < 4; ++row)
        if (!lanes(s.frame + 4 * row) || !lanes(s.lastFrame + 4 * row)) return false;
    return lanes(s.velocity) && lanes(s.angularVelocity) && lanes(s.force) && lanes(s.torque) &&
           guard::Finite(s.sleepTimer);
}

void WorldBackend<Dim3>::SetState(BulletBody& b, const BodyState3D& s) {
    btRigidBody& rb = *b.rb;
    const bool wasActive = rb.isActive();
    // Each part only when it differs: writing the frames moves the body in the broadphase.
    bool framed = false;
    if (std::memcmp(&rb.getWorldTransform(), s.frame, sizeof s.frame) != 0 ||
        std::memcmp(&rb.getInterpolationWorldTransform(), s.lastFrame, sizeof s.lastFrame) != 0) {
        SetBtFrames(b, TransformOf(s.frame), TransformOf(s.lastFrame));
        framed = true;
    }
    rb.setLinearVelocity(VectorOf(s.velocity));
    rb.setAngularVelocity(VectorOf(s.angularVelocity));
    // Bullet only adds to its force sums; both are factor-scaled already, and the factors are
    // 0 or 1, so adding them to cleared sums gives them back unchanged.
    if (std::memcmp(&rb.getTotalForce(), s.force, sizeof s.force) != 0 ||
        std::memcmp(&rb.getTotalTorque(), s.torque, sizeof s.torque) != 0) {
        rb.clearForces();
        rb.applyCentralForce(VectorOf(s.force));
        rb.applyTorque(VectorOf(s.torque));
    }
    rb.forceActivationState(s.activation);
    rb.setDeactivationTime(s.sleepTimer);
    if (!framed) BoundsAfterSleep(b, wasActive);
}

// --- Forces and the step -------------------------------------------------------------------

void WorldBackend<Dim3>::ApplyForce(BulletBody& b, Vec3 v, ForceMode mode) {
    if (!b.Dynamic()) return;
    btRigidBody& rb = *b.rb;
    switch (mode) {
    case ForceMode::Force:
        rb.applyCentralForce(ToBt(v));
        break;
    case ForceMode::Acceleration:
        rb.applyCentralForce(ToBt(v) * b.Mass());
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(ToBt(v));
        break;
    case ForceMode::VelocityChange:
        rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(v) * rb.getLinearFactor());
        break;
    }
    rb.activate(true);
}

void WorldBackend<Dim3>::Step(float dt) {
    for (BulletBody* b : withCompanion)
        b->companion->setWorldTransform(b->rb->getWorldTransform());
    started.clear();
    // maxSubSteps 0: exactly one step of dt, no accumulator and no interpolation.
    world.stepSimulation(dt, 0, dt);
    // Bullet's non-static list holds the dynamic and kinematic bodies; the ones it just
    // integrated are still in cache, so this pass is cheap and skips everything asleep. A body
    // that took part in the step (woken in it, or moving) is stamped; a kinematic one only
    // when it moved, so that one standing still keeps its stamp.
    moved.clear();
    const auto& bodies = world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        const btRigidBody* rb = bodies[i];
        if (!rb->isActive()) continue;
        auto* b = static_cast<BulletBody*>(rb->getUserPointer());
        if (!b) continue;
        if (rb->isKinematicObject()) {
            if (!rb->getLinearVelocity().isZero() || !rb->getAngularVelocity().isZero()) Stamp(*b);
            continue;
        }
        Stamp(*b);
        moved.push_back(b->Id());
    }
    CollectEvents();
}

} // namespace sc::physics
