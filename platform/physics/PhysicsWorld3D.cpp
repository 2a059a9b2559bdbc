// PhysicsWorld3D over Bullet. See the header for the contract.
//
// Layout of a body: one btRigidBody holds the solid shapes (or, when the body has only
// triggers, the trigger shapes, flagged CF_NO_CONTACT_RESPONSE). When a body has both, its
// trigger shapes go to a companion btCollisionObject with no contact response that is moved
// onto the rigid body before every step. Bullet's origin of a body is its centre of mass; the
// body's pose (the frame the caller sees) is that origin times the inverse of `com`.
//
// Contacts: a Bullet manifold with points is a touching pair of shapes (convex shapes get one
// manifold per pair of shapes, compound children included). Bullet's global manifold
// callbacks tell when a manifold gets its first point (the pair began to touch) and when it
// loses its last one or goes away; the world keeps the manifolds that began during the step
// and reads their points after it. So a step costs nothing for contacts that go on, sleeping
// or not. Manifolds are found before integration: an event reports the state at the start of
// the step that found it.
#include "platform/physics/PhysicsWorld3D.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sc::physics {
namespace {

// Bullet's memory, kept: every block Bullet frees goes to a free list of its size class and is
// handed out again, so a world that takes bodies out and puts them back (a prediction copy every
// run: a broadphase proxy and a tree node each time) calls malloc only while it grows. Blocks are
// never given back; the lists stay reachable from here, so leak checkers see no leak. Installed
// during static initialisation, before any world exists, so that Bullet frees no block that did
// not come from here. Main thread only, like the worlds.
class BulletMemory {
public:
    static void* Allocate(size_t size) {
        const size_t cls = ClassOf(size);
        if (cls < kClasses)
            if (Block* b = free_[cls]) {
                free_[cls] = b->next;
                return Payload(b);
            }
        const size_t bytes = cls < kClasses ? (cls + 1) * kGrain : size;
        auto* b = static_cast<Block*>(std::malloc(sizeof(Header) + bytes));
        if (!b) return nullptr;
        reinterpret_cast<Header*>(b)->cls = cls;
        return Payload(b);
    }
    static void Release(void* p) {
        if (!p) return;
        auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - sizeof(Header));
        if (h->cls >= kClasses) {
            std::free(h);
            return;
        }
        auto* b = reinterpret_cast<Block*>(h);
        const size_t cls = h->cls;
        b->next = free_[cls];
        free_[cls] = b;
    }

private:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kClasses = 256; // pooled up to 4 KiB
    // The header keeps the payload 16-byte aligned, as malloc's blocks are.
    struct alignas(16) Header {
        size_t cls;
    };
    // A block on a free list: its header, then (in the payload) the link.
    struct Block {
        Header header;
        Block* next;
    };
    static size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
    static void* Payload(Block* b) { return reinterpret_cast<unsigned char*>(b) + sizeof(Header); }

    static inline Block* free_[kClasses] = {};
};

[[maybe_unused]] const bool kBulletMemoryInstalled = [] {
    btAlignedAllocSetCustom(&BulletMemory::Allocate, &BulletMemory::Release);
    return true;
}();

btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

constexpr float kHullMargin = 0.04f;
constexpr float kMaxRayLength = 1.0e5f;

// Materials combine by their average, as the game's content expects (Bullet multiplies).
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

struct ShapeRec {
    ShapeDesc3D desc;
    uint8_t part = 0; // 0: the rigid body, 1: the trigger companion
    int child = -1;   // index in the part's compound, -1 when the shape is the part's root
};

struct PartRec {
    btCollisionShape* root = nullptr;
    bool compound = false;
    bool mixedMaterials = false;
    uint32_t singleShape = 0;
    std::vector<uint32_t> childToShape;
};

} // namespace

struct BodyRec {
    uint32_t index = 0, generation = 0;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCollisionObject> companion;
    PartRec parts[2];
    std::vector<ShapeRec> shapes;
    std::vector<std::unique_ptr<btCollisionShape>> owned;
    btTransform com = btTransform::getIdentity();
    btTransform comInv = btTransform::getIdentity();
    bool comIdentity = true;
    btVector3 localInertia{0, 0, 0};
    float mass = 1;
    bool kinematic = false, gravityOn = true, canSleep = true;
    float linearDamping = 0, angularDamping = 0.05f;
    uint8_t constraints = 0;
    uint64_t userData = 0;
    uint64_t contactOrder = 0;
    uint64_t mirrorMark = 0; // the CopyContactsFrom call that last named it a mirror
    bool inWorld = false;
    bool enabled = true;
    PhysicsWorld3D::Impl* owner = nullptr;
    uint64_t motionStamp = 0; // see PhysicsWorld3D::MotionStamp
    bool watched = false;     // see PhysicsWorld3D::SetWatched

    bool Dynamic() const { return mass > 0 && !kinematic; }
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

namespace {

// Per-shape materials for parts whose shapes differ (CF_CUSTOM_MATERIAL_CALLBACK).
void ShapeMaterial(const btCollisionObjectWrapper* w, int index, float& friction, float& restitution) {
    const btCollisionObject* o = w->getCollisionObject();
    friction = o->getFriction();
    restitution = o->getRestitution();
    if (!(o->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK)) return;
    auto* b = static_cast<const BodyRec*>(o->getUserPointer());
    if (!b) return;
    const ShapeDesc3D& d = b->shapes[b->ShapeOf(o->getUserIndex2(), index)].desc;
    friction = d.friction;
    restitution = d.restitution;
}

bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
    float f0, r0, f1, r1;
    ShapeMaterial(w0, index0, f0, r0);
    ShapeMaterial(w1, index1, f1, r1);
    cp.m_combinedFriction = (f0 + f1) * 0.5f;
    cp.m_combinedRestitution = (r0 + r1) * 0.5f;
    return true;
}

void OnManifoldStarted(btPersistentManifold* const& m);
void OnManifoldEnded(btPersistentManifold* const& m);

// Bullet's contact callbacks are variables of the process, not of a world. They are set once,
// for every world of every engine, and hold no state of their own: each finds the world a
// contact belongs to from its bodies' records.
void InstallContactCallbacks() {
    [[maybe_unused]] static const bool installed = [] {
        gCalculateCombinedFrictionCallback = CombineFriction;
        gCalculateCombinedRestitutionCallback = CombineRestitution;
        gContactAddedCallback = ContactAdded;
        gContactStartedCallback = OnManifoldStarted;
        gContactEndedCallback = OnManifoldEnded;
        return true;
    }();
}

float BulletDamping(float perSecond) {
    // Bullet scales velocity by (1 - d)^dt per step; exp(-perSecond·dt) needs d = 1 - exp(-perSecond).
    if (!(perSecond > 0)) return 0;
    return 1.0f - std::exp(-perSecond);
}

float ShapeVolume(const ShapeDesc3D& s) {
    switch (s.type) {
    case ShapeType3D::Box:
        return std::fabs(s.size.x * s.size.y * s.size.z);
    case ShapeType3D::Sphere:
        return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case ShapeType3D::Capsule: {
        float r = s.radius, h = std::max(0.0f, s.height - 2 * r);
        return kPi * r * r * h + 4.0f / 3.0f * kPi * r * r * r;
    }
    case ShapeType3D::ConvexHull: {
        if (s.points.empty()) return 0;
        Vec3 lo = s.points[0], hi = s.points[0];
        for (const Vec3& p : s.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        Vec3 d = hi - lo;
        return d.x * d.y * d.z;
    }
    }
    return 0;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc3D& s) {
    switch (s.type) {
    case ShapeType3D::Box: {
        btVector3 half(std::max(std::fabs(s.size.x) * 0.5f, 5e-4f),
                       std::max(std::fabs(s.size.y) * 0.5f, 5e-4f),
                       std::max(std::fabs(s.size.z) * 0.5f, 5e-4f));
        auto box = std::make_unique<btBoxShape>(half);
        // The margin lies inside the box; keep it smaller than thin boxes.
        float m = std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()}));
        box->setMargin(m);
        return box;
    }
    case ShapeType3D::Sphere:
        return std::make_unique<btSphereShape>(std::max(std::fabs(s.radius), 1e-4f));
    case ShapeType3D::Capsule: {
        float r = std::max(std::fabs(s.radius), 1e-4f);
        float h = std::max(0.0f, std::fabs(s.height) - 2 * r);
        if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, h);
        if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
        return std::make_unique<btCapsuleShape>(r, h);
    }
    case ShapeType3D::ConvexHull: {
        auto hull = std::make_unique<btConvexHullShape>();
        if (s.points.empty()) {
            hull->addPoint(btVector3(0, 0, 0), true);
            hull->setMargin(0.01f);
            return hull;
        }
        // Bullet puts the margin outside the points: shrink the hull by it first so that the
        // collision surface lies on the mesh.
        btConvexHullComputer ch;
        btScalar shrunk =
            ch.compute(&s.points[0].x, int(sizeof(Vec3)), int(s.points.size()), kHullMargin, 0.25f);
        if (shrunk < 0 || ch.vertices.size() < 4) {
            for (const Vec3& p : s.points)
                hull->addPoint(ToBt(p), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.0f);
            return hull;
        }
        for (int i = 0; i < ch.vertices.size(); ++i)
            hull->addPoint(ch.vertices[i], false);
        hull->recalcLocalAabb();
        hull->setMargin(shrunk);
        return hull;
    }
    }
    return nullptr;
}

} // namespace

namespace {

uint64_t ContactOrderOf(const btCollisionObject* o) {
    auto* b = static_cast<const BodyRec*>(o->getUserPointer());
    return b ? b->contactOrder : 0;
}

} // namespace

// Bullet works out the contacts of a pair of objects with the two in the order their broadphase
// proxies were made, and the manifold it keeps takes that order too. That order is a world's
// history (a prediction copy's proxy is made anew every run), and the same two boxes give
// contacts that differ in the last bits when taken the other way round. This world takes the
// two in the order of their contact-order keys (Bullet's where the keys are equal), so that two
// worlds holding the same bodies under the same keys work out every pair alike. Otherwise as
// Bullet's own near callback.
static void OrderedPair(btBroadphasePair& pair, btCollisionObject*& first, btCollisionObject*& second) {
    first = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    second = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (ContactOrderOf(second) < ContactOrderOf(first)) std::swap(first, second);
}

static void OrderedNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                const btDispatcherInfo& info) {
    btCollisionObject *o0, *o1;
    OrderedPair(pair, o0, o1);
    if (!dispatcher.needsCollision(o0, o1)) return;
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm)
        pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return;
    btManifoldResult result(&w0, &w1);
    if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
        pair.m_algorithm->processCollision(&w0, &w1, info, &result);
    } else {
        const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(o0, o1, info, &result);
        if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
    }
}

// Bullet solves the contacts of a step in the order its manifolds stand in the dispatcher, and
// that order is the world's history: a manifold that goes has the last one moved into its place.
// It then sorts them by island numbers, which differ from world to world too. Two worlds holding
// the same bodies (the game's and a prediction scene's) would solve a body's several contacts
// (a cube on two pieces of ground) in different orders and drift apart. This world solves the
// contacts that Bullet would solve, in the order of the bodies' contact-order keys, so that two
// such worlds solve them alike; islands wake and sleep as Bullet has them do.
class OrderedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    // Islands (the bodies that wake and sleep together) are joined by the contacts that touch,
    // not, as Bullet joins them, by the broadphase pairs: those follow the fattened bounds the
    // broadphase keeps for each body, which are a world's history (a copy made anew every
    // prediction run has others than the body it copies), and a box that one world wakes a
    // step before the other parts from it at once. Contacts are the same in two such worlds.
    void calculateSimulationIslands() override {
        btSimulationIslandManager& islands = *getSimulationIslandManager();
        int tags = 0;
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(tags++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        islands.initUnionFind(tags);
        btUnionFind& unions = islands.getUnionFind();
        btDispatcher* dispatcher = getDispatcher();
        const int n = dispatcher->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (a->mergesSimulationIslands() && b->mergesSimulationIslands())
                unions.unite(a->getIslandTag(), b->getIslandTag());
        }
        // Predictive contacts and joints join islands as in Bullet.
        for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
            const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
            const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
            if (!a->isStaticOrKinematicObject() && !b->isStaticOrKinematicObject())
                unions.unite(a->getIslandTag(), b->getIslandTag());
        }
        for (int i = 0; i < m_constraints.size(); ++i) {
            const btTypedConstraint* c = m_constraints[i];
            if (!c->isEnabled()) continue;
            const btRigidBody& a = c->getRigidBodyA();
            const btRigidBody& b = c->getRigidBodyB();
            if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject())
                unions.unite(a.getIslandTag(), b.getIslandTag());
        }
        islands.storeIslandActivationState(this);
    }

    // Without the forced refresh of every body's bounds, only the moving bodies' are remade in a
    // step: static and kinematic ones (and their trigger companions) move only when a setter
    // puts them somewhere, and that remakes theirs at once; so does a kinematic body awake
    // while it stands still, which Bullet would otherwise refresh every step.
    void updateAabbs() override {
        if (getForceUpdateAllAabbs()) {
            btDiscreteDynamicsWorld::updateAabbs();
            return;
        }
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isActive()) continue;
            const auto* owner = static_cast<const BodyRec*>(o->getUserPointer());
            if (owner && !owner->Dynamic()) continue;
            updateSingleAabb(o);
        }
    }

    void solveConstraints(btContactSolverInfo& info) override {
        btDispatcher* dispatcher = getDispatcher();
        m_islandManager->buildIslands(dispatcher, this); // wakes islands and puts them to sleep
        bodies_.resize(0);
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isStaticOrKinematicObject() && o->isActive()) bodies_.push_back(o);
        }
        // The contacts of awake islands that push back, as Bullet's islands hold them.
        manifolds_.resize(0);
        const int n = dispatcher->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING)
                continue;
            if (!dispatcher->needsResponse(a, b)) continue;
            manifolds_.push_back(m);
        }
        SortByContactOrder();
        m_constraintSolver->prepareSolve(getNumCollisionObjects(), n);
        if (bodies_.size() || manifolds_.size() || m_constraints.size())
            m_constraintSolver->solveGroup(bodies_.size() ? &bodies_[0] : nullptr, bodies_.size(),
                                           manifolds_.size() ? &manifolds_[0] : nullptr, manifolds_.size(),
                                           m_constraints.size() ? &m_constraints[0] : nullptr,
                                           m_constraints.size(), info, m_debugDrawer, dispatcher);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

private:
    static std::pair<uint64_t, uint64_t> KeyOf(const btPersistentManifold* m) {
        const auto* a = static_cast<const BodyRec*>(m->getBody0()->getUserPointer());
        const auto* b = static_cast<const BodyRec*>(m->getBody1()->getUserPointer());
        const uint64_t ka = a ? a->contactOrder : 0, kb = b ? b->contactOrder : 0;
        return {std::min(ka, kb), std::max(ka, kb)};
    }
    // Insertion sort: stable, in place (no allocation), and quick on a list that comes nearly
    // in order already, as it does from one step to the next.
    void SortByContactOrder() {
        for (int i = 1; i < manifolds_.size(); ++i) {
            btPersistentManifold* x = manifolds_[i];
            const auto key = KeyOf(x);
            int j = i;
            for (; j > 0 && key < KeyOf(manifolds_[j - 1]); --j)
                manifolds_[j] = manifolds_[j - 1];
            manifolds_[j] = x;
        }
    }

    // Kept across steps, so that a warm world allocates nothing here.
    btAlignedObjectArray<btCollisionObject*> bodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
};

struct PhysicsWorld3D::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    OrderedWorld world{&dispatcher, &broadphase, &solver, &config};

    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<BodyRec> body;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<BodyRec*> withCompanion;
    size_t bodyCount = 0;
    uint64_t stepCount = 0;
    bool lazyBounds = false; // see SetRefreshAllBounds

    std::vector<const btPersistentManifold*> started; // manifolds that began in this step
    StepEvents3D events;
    std::vector<BodyId> moved;
    // CopyContactsFrom's map from an original's slot (in the other world) to its mirror here,
    // valid where `mark` is the call's; kept, so that a warm call allocates nothing.
    struct MirrorSlot {
        BodyRec* mirror = nullptr;
        uint64_t mark = 0;
    };
    std::vector<MirrorSlot> mirrorOf;
    uint64_t mirrorMark = 0;
    btManifoldArray pairManifolds;
    // BuildShapes' working lists, kept so that rebuilding a body allocates nothing once warm.
    std::vector<uint32_t> scratchMainShapes;
    std::vector<uint32_t> scratchMembers;
    RefusalListener refused;

    /// Tells the listener that `what` was refused for body `b` (null: the world), and what
    /// became of it; false, for the setter to return.
    bool Refuse(const BodyRec* b, const std::string& what,
                const char* outcome = "the body keeps its last good state") {
        if (refused) refused(b ? BodyId{b->index, b->generation} : BodyId{}, what + "; " + outcome);
        return false;
    }

    Impl() {
        InstallContactCallbacks();
        dispatcher.setNearCallback(OrderedNearCallback);
        world.setGravity(btVector3(0, -9.81f, 0));
    }

    ~Impl() {
        // Bodies go before the world; the world member's destructor then finds it empty.
        for (Slot& s : slots)
            if (s.body) Detach(*s.body);
    }

    BodyRec* Get(BodyId id) const {
        if (id.generation == 0 || id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.body.get() : nullptr;
    }

    // One clock for every world, so that a stamp never repeats for a body made anew or moved
    // to another world.
    static uint64_t NextMotionStamp() {
        static uint64_t clock = 0;
        return ++clock;
    }
    static uint64_t& WatchedClock() {
        static uint64_t clock = 0;
        return clock;
    }
    static void Stamp(BodyRec& b) {
        b.motionStamp = NextMotionStamp();
        if (b.watched) ++WatchedClock();
    }
    /// The body that a setter is about to change, stamped as changed.
    BodyRec* Change(BodyId id) {
        BodyRec* b = Get(id);
        if (b) Stamp(*b);
        return b;
    }

    void Detach(BodyRec& b) {
        if (!b.inWorld) return;
        if (b.companion) world.removeCollisionObject(b.companion.get());
        world.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }

    void Attach(BodyRec& b) {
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

    void ApplyGravityFlag(BodyRec& b) {
        btRigidBody& rb = *b.rb;
        if (b.gravityOn) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world.getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
    }

    void ApplyActivation(BodyRec& b) {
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

    // Mass, inertia, flags and factors of the rigid body from the record's settings.
    void ApplyMotion(BodyRec& b) {
        btRigidBody& rb = *b.rb;
        int flags = rb.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (b.Dynamic()) {
            btVector3 inertia(0, 0, 0);
            if (b.parts[0].root && b.parts[0].root->getShapeType() != EMPTY_SHAPE_PROXYTYPE)
                b.parts[0].root->calculateLocalInertia(b.mass, inertia);
            else
                inertia = btVector3(1, 1, 1) * (b.mass / 6.0f);
            b.localInertia = inertia;
            rb.setMassProps(b.mass, inertia);
            rb.setCollisionFlags(flags);
        } else {
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setCollisionFlags(b.kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                                             : (flags | btCollisionObject::CF_STATIC_OBJECT));
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
        rb.updateInertiaTensor();
        rb.setDamping(BulletDamping(b.linearDamping), BulletDamping(b.angularDamping));
        ApplyFactors(b);
    }

    void ApplyFactors(BodyRec& b) {
        btRigidBody& rb = *b.rb;
        uint8_t c = b.constraints;
        btVector3 lf(c & kLockMoveX ? 0.f : 1.f, c & kLockMoveY ? 0.f : 1.f, c & kLockMoveZ ? 0.f : 1.f);
        btVector3 af(c & kLockTurnX ? 0.f : 1.f, c & kLockTurnY ? 0.f : 1.f, c & kLockTurnZ ? 0.f : 1.f);
        rb.setLinearFactor(lf);
        rb.setAngularFactor(af);
        rb.setLinearVelocity(rb.getLinearVelocity() * lf);
        rb.setAngularVelocity(rb.getAngularVelocity() * af);
    }

    // (Re)builds the Bullet shapes of a body from its shape records. The body is detached.
    void BuildShapes(BodyRec& b) {
        b.owned.clear();
        // Cleared, not replaced: a spawned copy is re-activated every prediction run, and its
        // parts keep their lists' storage from one build to the next.
        for (PartRec& p : b.parts) {
            p.root = nullptr;
            p.compound = false;
            p.mixedMaterials = false;
            p.singleShape = 0;
            p.childToShape.clear();
        }
        size_t solid = 0;
        for (const ShapeRec& s : b.shapes)
            solid += s.desc.trigger ? 0 : 1;
        bool split = solid > 0 && solid < b.shapes.size();
        for (ShapeRec& s : b.shapes)
            s.part = (split && s.desc.trigger) ? 1 : 0;

        // Centre of mass frame from the shapes of the rigid body.
        std::vector<uint32_t>& mainShapes = scratchMainShapes;
        mainShapes.clear();
        for (uint32_t i = 0; i < b.shapes.size(); ++i)
            if (b.shapes[i].part == 0) mainShapes.push_back(i);
        btTransform com = btTransform::getIdentity();
        if (mainShapes.size() == 1) {
            const ShapeDesc3D& d = b.shapes[mainShapes[0]].desc;
            com = btTransform(ToBt(d.rotation.Normalized()), ToBt(d.center));
        } else if (mainShapes.size() > 1) {
            Vec3 sum{};
            float vol = 0;
            for (uint32_t i : mainShapes) {
                float v = ShapeVolume(b.shapes[i].desc);
                sum += b.shapes[i].desc.center * v;
                vol += v;
            }
            if (vol > 0) {
                com.setOrigin(ToBt(sum / vol));
            } else {
                for (uint32_t i : mainShapes)
                    sum += b.shapes[i].desc.center;
                com.setOrigin(ToBt(sum / float(mainShapes.size())));
            }
        }
        b.com = com;
        b.comInv = com.inverse();
        b.comIdentity = mainShapes.size() == 0 || (com.getOrigin() == btVector3(0, 0, 0) &&
                                                   com.getRotation() == btQuaternion::getIdentity());

        for (int part = 0; part < 2; ++part) {
            std::vector<uint32_t>& members = scratchMembers;
            members.clear();
            for (uint32_t i = 0; i < b.shapes.size(); ++i)
                if (b.shapes[i].part == part) members.push_back(i);
            PartRec& p = b.parts[part];
            if (members.empty()) {
                if (part == 0) {
                    b.owned.push_back(std::make_unique<btEmptyShape>());
                    p.root = b.owned.back().get();
                }
                continue;
            }
            const ShapeDesc3D& first = b.shapes[members[0]].desc;
            for (uint32_t i : members) {
                const ShapeDesc3D& d = b.shapes[i].desc;
                if (d.friction != first.friction || d.restitution != first.restitution)
                    p.mixedMaterials = true;
            }
            if (part == 0 && members.size() == 1) {
                b.owned.push_back(MakeShape(first));
                p.root = b.owned.back().get();
                p.singleShape = members[0];
                b.shapes[members[0]].child = -1;
                continue;
            }
            auto compound = std::make_unique<btCompoundShape>(true, int(members.size()));
            for (uint32_t i : members) {
                const ShapeDesc3D& d = b.shapes[i].desc;
                b.owned.push_back(MakeShape(d));
                btTransform local = b.comInv * btTransform(ToBt(d.rotation.Normalized()), ToBt(d.center));
                b.shapes[i].child = compound->getNumChildShapes();
                compound->addChildShape(local, b.owned.back().get());
                p.childToShape.push_back(i);
            }
            p.compound = true;
            p.singleShape = members[0];
            p.root = compound.get();
            b.owned.push_back(std::move(compound));
        }
    }

    void ConfigureObject(btCollisionObject& o, BodyRec& b, int part) {
        const PartRec& p = b.parts[part];
        o.setUserPointer(&b);
        o.setUserIndex(int(b.index));
        o.setUserIndex2(part);
        o.setCollisionShape(p.root);
        int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                              btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        bool triggers = false;
        if (part == 1) {
            triggers = true;
        } else {
            triggers = !b.shapes.empty();
            for (const ShapeRec& s : b.shapes)
                if (s.part == 0 && !s.desc.trigger) triggers = false;
            if (b.shapes.empty()) triggers = true; // an empty body touches nothing
        }
        if (triggers) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (p.mixedMaterials) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        o.setCollisionFlags(flags);
        const ShapeDesc3D* first = nullptr;
        for (const ShapeRec& s : b.shapes)
            if (s.part == part) {
                first = &s.desc;
                break;
            }
        o.setFriction(first ? first->friction : 0.6f);
        o.setRestitution(first ? first->restitution : 0.0f);
    }

    // Shapes changed: rebuild while keeping pose and velocities.
    void Rebuild(BodyRec& b) {
        btTransform pose = b.rb ? b.Pose() : btTransform::getIdentity();
        btVector3 v = b.rb ? b.rb->getLinearVelocity() : btVector3(0, 0, 0);
        btVector3 w = b.rb ? b.rb->getAngularVelocity() : btVector3(0, 0, 0);
        WakeTouching(b);
        Detach(b);
        const bool hadCompanion = b.companion != nullptr;
        if (b.companion) {
            b.rb->setIgnoreCollisionCheck(b.companion.get(), false);
        }
        BuildShapes(b);
        ConfigureObject(*b.rb, b, 0);
        bool needCompanion = b.parts[1].root != nullptr;
        if (needCompanion && !b.companion) b.companion = std::make_unique<btCollisionObject>();
        if (!needCompanion) b.companion.reset();
        if (b.companion) {
            ConfigureObject(*b.companion, b, 1);
            int flags = b.companion->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE;
            b.companion->setCollisionFlags(flags);
            b.rb->setIgnoreCollisionCheck(b.companion.get(), true);
            b.companion->setIgnoreCollisionCheck(b.rb.get(), true);
        }
        ApplyMotion(b);
        SetBtPose(b, pose);
        if (b.Dynamic()) {
            b.rb->setLinearVelocity(v * b.rb->getLinearFactor());
            b.rb->setAngularVelocity(w * b.rb->getAngularFactor());
        }
        // The list walks every slot; a world of many bodies rebuilding one (a preview's copy
        // at each run) pays for it only when the body gains or loses its companion.
        if (hadCompanion != (b.companion != nullptr)) RefreshCompanionList();
        Attach(b);
    }

    void ApplyCompanionFlags(BodyRec& b) {
        if (!b.companion) return;
        int flags = b.companion->getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        flags |= b.Dynamic() || b.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                            : btCollisionObject::CF_STATIC_OBJECT;
        b.companion->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }

    void RefreshCompanionList() {
        withCompanion.clear();
        for (Slot& s : slots)
            if (s.body && s.body->companion) withCompanion.push_back(s.body.get());
    }

    void SetBtPose(BodyRec& b, const btTransform& pose) {
        btTransform t = b.comIdentity ? pose : pose * b.com;
        SetBtFrames(b, t, t);
    }

    // Centre-of-mass frames as such. The world inertia follows the new basis, as it does after
    // Bullet's own integration; left alone it would be that of the old rotation for a step.
    void SetBtFrames(BodyRec& b, const btTransform& frame, const btTransform& lastFrame) {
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

    // With lazy bounds a step refreshes only the bounds of bodies that take part in it: one
    // that stops taking part other than by falling asleep in a step (where it stood still
    // since its bounds were made) has them made for where it stands now.
    void BoundsAfterSleep(BodyRec& b, bool wasActive) {
        if (!lazyBounds || !b.inWorld || !wasActive || b.rb->isActive()) return;
        world.updateSingleAabb(b.rb.get());
        if (b.companion) world.updateSingleAabb(b.companion.get());
    }

    // Wakes the dynamic bodies that touch `b` (before it goes away, changes or moves).
    void WakeTouching(BodyRec& b) {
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
                if (auto* woken = static_cast<BodyRec*>(other->getUserPointer())) Stamp(*woken);
            }
        }
    }

    void CollectEvents() {
        events.events.clear();
        events.points.clear();
        for (const btPersistentManifold* m : started) {
            int np = m->getNumContacts();
            if (np == 0) continue;
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            auto* b0 = static_cast<const BodyRec*>(o0->getUserPointer());
            auto* b1 = static_cast<const BodyRec*>(o1->getUserPointer());
            if (!b0 || !b1 || b0 == b1 || b0->shapes.empty() || b1->shapes.empty()) continue;
            const btManifoldPoint& p0 = m->getContactPoint(0);
            uint32_t s0 = b0->ShapeOf(o0->getUserIndex2(), p0.m_index0);
            uint32_t s1 = b1->ShapeOf(o1->getUserIndex2(), p0.m_index1);
            // Body A is the one with the smaller index, so that events do not depend on
            // Bullet's order inside a pair.
            bool swap = b0->index > b1->index;
            const BodyRec* ba = swap ? b1 : b0;
            const BodyRec* bb = swap ? b0 : b1;
            uint32_t sa = swap ? s1 : s0, sb = swap ? s0 : s1;
            ContactEvent3D e;
            e.bodyA = {ba->index, ba->generation};
            e.bodyB = {bb->index, bb->generation};
            e.shapeA = sa;
            e.shapeB = sb;
            e.userDataA = ba->shapes[sa].desc.userData;
            e.userDataB = bb->shapes[sb].desc.userData;
            e.trigger = ba->shapes[sa].desc.trigger || bb->shapes[sb].desc.trigger;
            e.firstPoint = uint32_t(events.points.size());
            e.pointCount = uint32_t(np);
            float sign = swap ? -1.0f : 1.0f; // Bullet's normal points from body1 towards body0
            for (int j = 0; j < np; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                ContactPoint3D cp;
                cp.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5));
                cp.normal = FromBt(p.m_normalWorldOnB) * sign;
                cp.separation = p.getDistance();
                events.points.push_back(cp);
            }
            events.events.push_back(e);
        }
        started.clear();
    }
};

namespace {
// Bullet's manifold callbacks are global; the body records say which world a manifold is in.
// Objects without a record (a bare Bullet world in the same process) are left alone.
PhysicsWorld3D::Impl* OwnerOf(const btPersistentManifold* m) {
    auto* b = static_cast<const BodyRec*>(m->getBody0()->getUserPointer());
    return b ? b->owner : nullptr;
}
void OnManifoldStarted(btPersistentManifold* const& m) {
    if (PhysicsWorld3D::Impl* w = OwnerOf(m)) w->started.push_back(m);
}
void OnManifoldEnded(btPersistentManifold* const& m) {
    PhysicsWorld3D::Impl* w = OwnerOf(m);
    if (!w) return;
    auto& v = w->started;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == m) {
            v.erase(v.begin() + std::ptrdiff_t(i));
            break;
        }
}
} // namespace

// ---------------------------------------------------------------------------------------------

PhysicsWorld3D::PhysicsWorld3D() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld3D::~PhysicsWorld3D() = default;

void PhysicsWorld3D::SetRefusalListener(RefusalListener listener) {
    impl_->refused = std::move(listener);
}

void PhysicsWorld3D::SetGravity(Vec3 g) {
    if (!guard::Finite(g)) {
        impl_->Refuse(nullptr, guard::Shown("a gravity", g), "the world keeps its gravity");
        return;
    }
    impl_->world.setGravity(ToBt(g));
}
Vec3 PhysicsWorld3D::Gravity() const {
    return FromBt(impl_->world.getGravity());
}

namespace {
/// `desc` with every non-finite part put back to rest at the origin (a shape to zero size),
/// and what was put back, for the listener.
BodyDesc3D FiniteDesc(const BodyDesc3D& desc, std::string& refused) {
    BodyDesc3D d = desc;
    auto note = [&](std::string what) { refused += (refused.empty() ? "" : ", ") + what; };
    if (!guard::Finite(d.position)) note(guard::Shown("a position", d.position)), d.position = {};
    if (!guard::Finite(d.rotation)) note(guard::Shown("a rotation", d.rotation)), d.rotation = {};
    if (!guard::Finite(d.velocity)) note(guard::Shown("a velocity", d.velocity)), d.velocity = {};
    if (!guard::Finite(d.angularVelocity))
        note(guard::Shown("an angular velocity", d.angularVelocity)), d.angularVelocity = {};
    if (!guard::Finite(d.mass)) note(guard::Shown("a mass", d.mass)), d.mass = 0;
    if (!guard::Finite(d.linearDamping) || !guard::Finite(d.angularDamping))
        note("a damping of " + guard::Number(d.linearDamping) + ", " + guard::Number(d.angularDamping)),
            d.linearDamping = 0, d.angularDamping = 0.05f;
    for (size_t i = 0; i < d.shapes.size(); ++i) {
        ShapeDesc3D& sh = d.shapes[i];
        if (guard::Finite(sh)) continue;
        note("shape " + std::to_string(i) + " with a non-finite size or placement");
        sh.center = {};
        sh.rotation = {};
        sh.size = {};
        sh.radius = sh.height = sh.friction = sh.restitution = 0;
        sh.points.clear();
    }
    return d;
}
} // namespace

BodyId PhysicsWorld3D::CreateBody(const BodyDesc3D& given) {
    Impl& w = *impl_;
    std::string refused;
    const bool finite = guard::Finite(given.position) && guard::Finite(given.rotation) &&
                        guard::Finite(given.velocity) && guard::Finite(given.angularVelocity) &&
                        guard::Finite(given.mass) && guard::Finite(given.linearDamping) &&
                        guard::Finite(given.angularDamping) && guard::FiniteShapes(given.shapes);
    BodyDesc3D sanitised;
    if (!finite) sanitised = FiniteDesc(given, refused);
    const BodyDesc3D& desc = finite ? given : sanitised;
    uint32_t index;
    if (!w.freeSlots.empty()) {
        index = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        index = uint32_t(w.slots.size());
        w.slots.emplace_back();
    }
    Impl::Slot& slot = w.slots[index];
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.body = std::make_unique<BodyRec>();
    BodyRec& b = *slot.body;
    b.index = index;
    b.generation = slot.generation;
    b.owner = &w;
    b.mass = std::max(0.0f, desc.mass);
    b.kinematic = desc.kinematic;
    b.gravityOn = desc.gravityOn;
    b.canSleep = desc.canSleep;
    b.linearDamping = desc.linearDamping;
    b.angularDamping = desc.angularDamping;
    b.constraints = desc.constraints;
    b.userData = desc.userData;
    b.contactOrder = desc.contactOrder;
    b.motionStamp = Impl::NextMotionStamp();
    b.shapes.reserve(desc.shapes.size());
    for (const ShapeDesc3D& s : desc.shapes)
        b.shapes.push_back(ShapeRec{s});

    w.BuildShapes(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.parts[0].root);
    b.rb = std::make_unique<btRigidBody>(info);
    w.ConfigureObject(*b.rb, b, 0);
    if (b.parts[1].root) {
        b.companion = std::make_unique<btCollisionObject>();
        w.ConfigureObject(*b.companion, b, 1);
        b.rb->setIgnoreCollisionCheck(b.companion.get(), true);
        b.companion->setIgnoreCollisionCheck(b.rb.get(), true);
        w.withCompanion.push_back(&b);
    }
    w.ApplyMotion(b);
    w.ApplyCompanionFlags(b);
    w.SetBtPose(b, btTransform(ToBt(desc.rotation.Normalized()), ToBt(desc.position)));
    if (b.Dynamic()) {
        b.rb->setLinearVelocity(ToBt(desc.velocity) * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(ToBt(desc.angularVelocity) * b.rb->getAngularFactor());
    }
    w.Attach(b);
    ++w.bodyCount;
    if (!finite)
        w.Refuse(&b, refused, "the new body is made with those at rest, at the origin or of no size");
    return {index, slot.generation};
}

void PhysicsWorld3D::RemoveBody(BodyId id) {
    Impl& w = *impl_;
    BodyRec* b = w.Change(id);
    if (!b) return;
    w.WakeTouching(*b);
    w.Detach(*b);
    bool hadCompanion = b->companion != nullptr;
    w.slots[id.index].body.reset();
    w.freeSlots.push_back(id.index);
    --w.bodyCount;
    if (hadCompanion) w.RefreshCompanionList();
}

void PhysicsWorld3D::SetEnabled(BodyId id, bool enabled) {
    BodyRec* b = impl_->Change(id);
    if (!b || b->enabled == enabled) return;
    if (!enabled) {
        impl_->WakeTouching(*b);
        impl_->Detach(*b);
        b->enabled = false;
        return;
    }
    b->enabled = true;
    b->rb->clearForces();
    impl_->Attach(*b);
}

bool PhysicsWorld3D::IsEnabled(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b && b->enabled;
}

bool PhysicsWorld3D::IsValid(BodyId id) const {
    return impl_->Get(id) != nullptr;
}
size_t PhysicsWorld3D::BodyCount() const {
    return impl_->bodyCount;
}

void PhysicsWorld3D::TouchingPoints(std::vector<ContactPoint3D>& out) const {
    auto& dispatcher = impl_->dispatcher;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Manifolds keep points a little apart too; those are not touching yet.
            if (p.getDistance() > btScalar(0.01)) continue;
            ContactPoint3D cp;
            cp.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5));
            cp.normal = FromBt(p.m_normalWorldOnB);
            cp.separation = p.getDistance();
            out.push_back(cp);
        }
    }
}

uint64_t PhysicsWorld3D::UserData(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? b->userData : 0;
}
void PhysicsWorld3D::SetUserData(BodyId id, uint64_t userData) {
    if (BodyRec* b = impl_->Get(id)) b->userData = userData;
}

BodyDesc3D PhysicsWorld3D::Describe(BodyId id) const {
    BodyDesc3D d;
    BodyRec* b = impl_->Get(id);
    if (!b) return d;
    btTransform pose = b->Pose();
    d.position = FromBt(pose.getOrigin());
    d.rotation = FromBt(pose.getRotation());
    d.velocity = FromBt(b->rb->getLinearVelocity());
    d.angularVelocity = FromBt(b->rb->getAngularVelocity());
    d.mass = b->mass;
    d.kinematic = b->kinematic;
    d.gravityOn = b->gravityOn;
    d.linearDamping = b->linearDamping;
    d.angularDamping = b->angularDamping;
    d.constraints = b->constraints;
    d.canSleep = b->canSleep;
    d.userData = b->userData;
    d.contactOrder = b->contactOrder;
    d.shapes.reserve(b->shapes.size());
    for (const ShapeRec& s : b->shapes)
        d.shapes.push_back(s.desc);
    return d;
}

bool PhysicsWorld3D::SetShapes(BodyId id, std::span<const ShapeDesc3D> shapes) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::FiniteShapes(shapes)) return impl_->Refuse(b, "shapes with a non-finite size or placement");
    b->shapes.clear();
    for (const ShapeDesc3D& s : shapes)
        b->shapes.push_back(ShapeRec{s});
    impl_->Rebuild(*b);
    impl_->ApplyCompanionFlags(*b);
    return true;
}

uint32_t PhysicsWorld3D::ShapeCount(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? uint32_t(b->shapes.size()) : 0;
}

void PhysicsWorld3D::SetShapeTrigger(BodyId id, uint32_t shape, bool trigger) {
    BodyRec* b = impl_->Change(id);
    if (!b || shape >= b->shapes.size() || b->shapes[shape].desc.trigger == trigger) return;
    b->shapes[shape].desc.trigger = trigger;
    impl_->Rebuild(*b);
    impl_->ApplyCompanionFlags(*b);
}

bool PhysicsWorld3D::IsShapeTrigger(BodyId id, uint32_t shape) const {
    BodyRec* b = impl_->Get(id);
    return b && shape < b->shapes.size() && b->shapes[shape].desc.trigger;
}

bool PhysicsWorld3D::SetShapeMaterial(BodyId id, uint32_t shape, float friction, float restitution) {
    BodyRec* b = impl_->Get(id);
    if (!b || shape >= b->shapes.size()) return false;
    if (!guard::Finite(friction) || !guard::Finite(restitution))
        return impl_->Refuse(b, "a friction of " + guard::Number(friction) + " and a restitution of " +
                                    guard::Number(restitution));
    ShapeDesc3D& d = b->shapes[shape].desc;
    if (d.friction == friction && d.restitution == restitution) return true;
    d.friction = friction;
    d.restitution = restitution;
    impl_->Rebuild(*b);
    impl_->ApplyCompanionFlags(*b);
    return true;
}

void PhysicsWorld3D::SetShapeLayer(BodyId id, uint32_t shape, uint32_t layer) {
    BodyRec* b = impl_->Get(id);
    if (b && shape < b->shapes.size()) b->shapes[shape].desc.layer = layer;
}

Bounds3 PhysicsWorld3D::ShapeBounds(BodyId id, uint32_t shape) const {
    BodyRec* b = impl_->Get(id);
    if (!b || shape >= b->shapes.size()) return {};
    const ShapeRec& s = b->shapes[shape];
    const PartRec& p = b->parts[s.part];
    const btTransform& t = b->rb->getWorldTransform();
    const btCollisionShape* shapePtr = p.root;
    btTransform world = t;
    if (p.compound) {
        auto* c = static_cast<btCompoundShape*>(p.root);
        shapePtr = c->getChildShape(s.child);
        world = t * c->getChildTransform(s.child);
    }
    btVector3 lo, hi;
    if (shapePtr->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
        // Bullet's cached hull box counts the margin twice: bound the points instead.
        auto* hull = static_cast<const btConvexHullShape*>(shapePtr);
        lo = hi = world * hull->getUnscaledPoints()[0];
        for (int i = 1; i < hull->getNumPoints(); ++i) {
            btVector3 q = world * hull->getUnscaledPoints()[i];
            lo.setMin(q);
            hi.setMax(q);
        }
        btVector3 m(hull->getMargin(), hull->getMargin(), hull->getMargin());
        lo -= m;
        hi += m;
    } else {
        shapePtr->getAabb(world, lo, hi);
    }
    return {FromBt(lo), FromBt(hi)};
}

Bounds3 PhysicsWorld3D::BodyBounds(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    if (!b) return {};
    if (b->shapes.empty()) {
        Vec3 p = FromBt(b->Pose().getOrigin());
        return {p, p};
    }
    Bounds3 r = ShapeBounds(id, 0);
    for (uint32_t i = 1; i < b->shapes.size(); ++i) {
        Bounds3 s = ShapeBounds(id, i);
        r.min = {std::min(r.min.x, s.min.x), std::min(r.min.y, s.min.y), std::min(r.min.z, s.min.z)};
        r.max = {std::max(r.max.x, s.max.x), std::max(r.max.y, s.max.y), std::max(r.max.z, s.max.z)};
    }
    return r;
}

bool PhysicsWorld3D::IsDynamic(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b && b->Dynamic();
}

// Changes that move a body between the static, kinematic and dynamic classes re-enter it in
// the world so that Bullet files it under the right broadphase group.
static void ChangeMotionClass(PhysicsWorld3D::Impl& w, BodyRec& b, float mass, bool kinematic) {
    bool wasDynamic = b.Dynamic(), wasKinematic = b.kinematic;
    btTransform pose = b.Pose();
    btVector3 v = b.rb->getLinearVelocity(), av = b.rb->getAngularVelocity();
    b.mass = mass;
    b.kinematic = kinematic;
    if (wasDynamic == b.Dynamic() && wasKinematic == b.kinematic) {
        w.ApplyMotion(b);
        if (b.Dynamic()) {
            b.rb->setLinearVelocity(v * b.rb->getLinearFactor());
            b.rb->setAngularVelocity(av * b.rb->getAngularFactor());
        }
        return;
    }
    w.WakeTouching(b);
    w.Detach(b);
    w.ApplyMotion(b);
    w.ApplyCompanionFlags(b);
    w.SetBtPose(b, pose);
    if (b.Dynamic() && wasDynamic) {
        b.rb->setLinearVelocity(v * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(av * b.rb->getAngularFactor());
    }
    w.Attach(b);
}

void PhysicsWorld3D::SetKinematic(BodyId id, bool kinematic) {
    BodyRec* b = impl_->Change(id);
    if (!b || b->kinematic == kinematic) return;
    ChangeMotionClass(*impl_, *b, b->mass, kinematic);
}
bool PhysicsWorld3D::IsKinematic(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b && b->kinematic;
}

bool PhysicsWorld3D::SetMass(BodyId id, float mass) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(mass)) return impl_->Refuse(b, guard::Shown("a mass", mass));
    mass = std::max(0.0f, mass);
    if (b->mass != mass) ChangeMotionClass(*impl_, *b, mass, b->kinematic);
    return true;
}
float PhysicsWorld3D::Mass(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? b->mass : 0.0f;
}

void PhysicsWorld3D::SetGravityOn(BodyId id, bool gravityOn) {
    BodyRec* b = impl_->Change(id);
    if (!b) return;
    b->gravityOn = gravityOn;
    impl_->ApplyGravityFlag(*b);
    if (b->Dynamic()) b->rb->activate(true);
}
bool PhysicsWorld3D::GravityOn(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b && b->gravityOn;
}

bool PhysicsWorld3D::SetDamping(BodyId id, float linearDamping, float angularDamping) {
    BodyRec* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(linearDamping) || !guard::Finite(angularDamping))
        return impl_->Refuse(b, "a damping of " + guard::Number(linearDamping) + ", " +
                                    guard::Number(angularDamping));
    b->linearDamping = linearDamping;
    b->angularDamping = angularDamping;
    b->rb->setDamping(BulletDamping(linearDamping), BulletDamping(angularDamping));
    return true;
}
float PhysicsWorld3D::LinearDamping(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? b->linearDamping : 0.0f;
}
float PhysicsWorld3D::AngularDamping(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? b->angularDamping : 0.0f;
}

void PhysicsWorld3D::SetConstraints(BodyId id, uint8_t locks) {
    BodyRec* b = impl_->Change(id);
    if (!b) return;
    b->constraints = locks;
    impl_->ApplyFactors(*b);
    if (b->Dynamic()) b->rb->activate(true);
}
uint8_t PhysicsWorld3D::Constraints(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? b->constraints : 0;
}

Vec3 PhysicsWorld3D::Position(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? FromBt(b->Pose().getOrigin()) : Vec3{};
}
Quat PhysicsWorld3D::Rotation(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? FromBt(b->Pose().getRotation()) : Quat{};
}

bool PhysicsWorld3D::SetPose(BodyId id, Vec3 position, Quat rotation) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(position)) return impl_->Refuse(b, guard::Shown("a position", position));
    if (!guard::Finite(rotation)) return impl_->Refuse(b, guard::Shown("a rotation", rotation));
    if (!b->Dynamic()) impl_->WakeTouching(*b);
    impl_->SetBtPose(*b, btTransform(ToBt(rotation.Normalized()), ToBt(position)));
    if (b->Dynamic() || b->kinematic) b->rb->activate(true);
    return true;
}
bool PhysicsWorld3D::SetPosition(BodyId id, Vec3 position) {
    BodyRec* b = impl_->Change(id);
    return b && SetPose(id, position, FromBt(b->Pose().getRotation()));
}
bool PhysicsWorld3D::SetRotation(BodyId id, Quat rotation) {
    BodyRec* b = impl_->Change(id);
    return b && SetPose(id, FromBt(b->Pose().getOrigin()), rotation);
}

Vec3 PhysicsWorld3D::Velocity(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? FromBt(b->rb->getLinearVelocity()) : Vec3{};
}
Vec3 PhysicsWorld3D::AngularVelocity(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? FromBt(b->rb->getAngularVelocity()) : Vec3{};
}
bool PhysicsWorld3D::SetVelocity(BodyId id, Vec3 v) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(v)) return impl_->Refuse(b, guard::Shown("a velocity", v));
    if (!b->Dynamic()) return true;
    b->rb->setLinearVelocity(ToBt(v) * b->rb->getLinearFactor());
    if (v != Vec3{}) b->rb->activate(true);
    return true;
}
bool PhysicsWorld3D::SetAngularVelocity(BodyId id, Vec3 av) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(av)) return impl_->Refuse(b, guard::Shown("an angular velocity", av));
    if (!b->Dynamic()) return true;
    b->rb->setAngularVelocity(ToBt(av) * b->rb->getAngularFactor());
    if (av != Vec3{}) b->rb->activate(true);
    return true;
}

Vec3 PhysicsWorld3D::WorldCenterOfMass(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? FromBt(b->rb->getWorldTransform().getOrigin()) : Vec3{};
}

uint64_t PhysicsWorld3D::MotionStamp(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b ? b->motionStamp : 0;
}
bool PhysicsWorld3D::SetWatched(BodyId id, bool watched) {
    BodyRec* b = impl_->Get(id);
    if (!b) return false;
    b->watched = watched;
    return true;
}
uint64_t PhysicsWorld3D::WatchedChangeStamp() {
    return Impl::WatchedClock();
}

bool PhysicsWorld3D::IsSleeping(BodyId id) const {
    BodyRec* b = impl_->Get(id);
    return b && b->Dynamic() && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsWorld3D::Sleep(BodyId id) {
    BodyRec* b = impl_->Change(id);
    if (!b || !b->Dynamic()) return;
    const bool wasActive = b->rb->isActive();
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->forceActivationState(ISLAND_SLEEPING);
    impl_->BoundsAfterSleep(*b, wasActive);
}
void PhysicsWorld3D::WakeUp(BodyId id) {
    BodyRec* b = impl_->Change(id);
    if (!b || !b->Dynamic()) return;
    b->rb->forceActivationState(b->canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b->rb->setDeactivationTime(0);
}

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

BodyState3D PhysicsWorld3D::GetState(BodyId id) const {
    BodyState3D s;
    BodyRec* b = impl_->Get(id);
    if (!b) return s;
    const btRigidBody& rb = *b->rb;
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

namespace {
/// The lanes of a state that carry numbers (not the padding of Bullet's vectors) are finite.
bool FiniteState(const BodyState3D& s) {
    auto lanes = [](const float* v) {
        return guard::Finite(v[0]) && guard::Finite(v[1]) && guard::Finite(v[2]);
    };
    for (int row = 0; row < 4; ++row)
        if (!lanes(s.frame + 4 * row) || !lanes(s.lastFrame + 4 * row)) return false;
    return lanes(s.velocity) && lanes(s.angularVelocity) && lanes(s.force) && lanes(s.torque) &&
           guard::Finite(s.sleepTimer);
}
} // namespace

bool PhysicsWorld3D::SetState(BodyId id, const BodyState3D& s) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!FiniteState(s)) return impl_->Refuse(b, "a state with a non-finite pose, velocity or force");
    btRigidBody& rb = *b->rb;
    const bool wasActive = rb.isActive();
    // Each part only when it differs: writing the frames moves the body in the broadphase.
    bool framed = false;
    if (std::memcmp(&rb.getWorldTransform(), s.frame, sizeof s.frame) != 0 ||
        std::memcmp(&rb.getInterpolationWorldTransform(), s.lastFrame, sizeof s.lastFrame) != 0) {
        impl_->SetBtFrames(*b, TransformOf(s.frame), TransformOf(s.lastFrame));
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
    if (!framed) impl_->BoundsAfterSleep(*b, wasActive);
    return true;
}

namespace {

btCollisionObject* PartObject(BodyRec& b, int part) {
    return part == 0 ? static_cast<btCollisionObject*>(b.rb.get()) : b.companion.get();
}

// A contact point as seen from its other body: the same push, on the other side. The friction
// directions turn with the normal, so that the impulses along them stay what they were.
void SwapSides(btManifoldPoint& p) {
    std::swap(p.m_localPointA, p.m_localPointB);
    std::swap(p.m_positionWorldOnA, p.m_positionWorldOnB);
    std::swap(p.m_partId0, p.m_partId1);
    std::swap(p.m_index0, p.m_index1);
    p.m_normalWorldOnB = -p.m_normalWorldOnB;
    p.m_lateralFrictionDir1 = -p.m_lateralFrictionDir1;
    p.m_lateralFrictionDir2 = -p.m_lateralFrictionDir2;
}

// The contacts copied: those that push back (a trigger's overlaps move nothing and stay the
// mirror's own), of pairs of shapes that have one manifold (a body's part holding several
// shapes has one per child).
bool Copied(const btCollisionObject* o) {
    return o->hasContactResponse() && !o->getCollisionShape()->isCompound();
}

} // namespace

// The manifold Bullet keeps for two collision objects of this world, made (with the broadphase
// pair and the collision algorithm that own it) when there is none yet, so that the next step
// refreshes and extends it as it would one that had been there all along. Null when the two
// may not touch.
static btPersistentManifold* ManifoldBetween(PhysicsWorld3D::Impl& w, btCollisionObject* a,
                                             btCollisionObject* b) {
    btBroadphaseProxy* pa = a->getBroadphaseHandle();
    btBroadphaseProxy* pb = b->getBroadphaseHandle();
    if (!pa || !pb) return nullptr;
    btOverlappingPairCache* cache = w.broadphase.getOverlappingPairCache();
    btBroadphasePair* pair = cache->findPair(pa, pb);
    if (!pair) pair = cache->addOverlappingPair(pa, pb);
    if (!pair) return nullptr; // filtered out: these two never touch
    w.pairManifolds.resize(0);
    if (pair->m_algorithm) pair->m_algorithm->getAllContactManifolds(w.pairManifolds);
    if (w.pairManifolds.size() == 0) {
        // The algorithm is made as the step makes it, with the pair in the same order; an algorithm
        // makes its manifold only for a pair that needs colliding, which a sleeping pair does
        // not, so the first object counts as awake meanwhile.
        btCollisionObject *o0, *o1;
        OrderedPair(*pair, o0, o1);
        const int activation = o0->getActivationState();
        o0->forceActivationState(ACTIVE_TAG);
        btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
        if (pair->m_algorithm) cache->cleanOverlappingPair(*pair, &w.dispatcher);
        pair->m_algorithm = w.dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        if (pair->m_algorithm) {
            pair->m_algorithm->getAllContactManifolds(w.pairManifolds);
            if (w.pairManifolds.size() == 0) {
                // Some algorithms make theirs in their first pass; its points are replaced.
                btManifoldResult result(&w0, &w1);
                pair->m_algorithm->processCollision(&w0, &w1, w.world.getDispatchInfo(), &result);
                pair->m_algorithm->getAllContactManifolds(w.pairManifolds);
            }
        }
        o0->forceActivationState(activation);
    }
    return w.pairManifolds.size() == 1 ? w.pairManifolds[0] : nullptr;
}

void PhysicsWorld3D::CopyContactsFrom(const PhysicsWorld3D& originals, std::span<const Mirror> mirrors) {
    Impl& w = *impl_;
    const Impl& src = *originals.impl_;
    if (&src == &w) return;
    const uint64_t mark = ++w.mirrorMark;
    if (w.mirrorOf.size() < src.slots.size()) w.mirrorOf.resize(src.slots.size());
    for (const Mirror& m : mirrors) {
        BodyRec* original = src.Get(m.original);
        BodyRec* mirror = w.Get(m.mirror);
        if (!original || !mirror || !original->inWorld || !mirror->inWorld) continue;
        w.mirrorOf[original->index] = {mirror, mark};
        mirror->mirrorMark = mark;
    }
    auto mirrored = [](const btCollisionObject* o, uint64_t m) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        return b && b->mirrorMark == m;
    };
    auto dynamic = [](const btCollisionObject* o) {
        return static_cast<const BodyRec*>(o->getUserPointer())->Dynamic();
    };
    // What the mirrors had between them goes; the originals' contacts take its place below.
    const int own = w.dispatcher.getNumManifolds();
    for (int i = 0; i < own; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (m->getNumContacts() == 0 || !mirrored(a, mark) || !mirrored(b, mark)) continue;
        if (!(dynamic(a) || dynamic(b)) || !Copied(a) || !Copied(b)) continue;
        m->clearManifold();
    }
    const int theirs = src.dispatcher.getNumManifolds();
    for (int i = 0; i < theirs; ++i) {
        const btPersistentManifold* from = src.dispatcher.getManifoldByIndexInternal(i);
        const int points = from->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* a = from->getBody0();
        const btCollisionObject* b = from->getBody1();
        auto* ra = static_cast<const BodyRec*>(a->getUserPointer());
        auto* rb = static_cast<const BodyRec*>(b->getUserPointer());
        if (!ra || !rb || ra->owner != &src || rb->owner != &src) continue;
        if (!(ra->Dynamic() || rb->Dynamic())) continue;
        const Impl::MirrorSlot& sa = w.mirrorOf[ra->index];
        const Impl::MirrorSlot& sb = w.mirrorOf[rb->index];
        if (sa.mark != mark || sb.mark != mark || sa.mirror == sb.mirror) continue;
        btCollisionObject* ma = PartObject(*sa.mirror, a->getUserIndex2());
        btCollisionObject* mb = PartObject(*sb.mirror, b->getUserIndex2());
        if (!ma || !mb || !Copied(ma) || !Copied(mb) || !Copied(a) || !Copied(b)) continue;
        btPersistentManifold* to = ManifoldBetween(w, ma, mb);
        if (!to) continue;
        // Both worlds order a pair by the bodies' keys; where the keys tie, the orders may
        // differ, and the points are then taken as seen from the other body.
        const bool swapped = to->getBody0() != ma;
        to->setContactBreakingThreshold(from->getContactBreakingThreshold());
        to->setContactProcessingThreshold(from->getContactProcessingThreshold());
        to->m_companionIdA = from->m_companionIdA;
        to->m_companionIdB = from->m_companionIdB;
        to->setNumContacts(points);
        for (int k = 0; k < points; ++k) {
            btManifoldPoint& p = to->getContactPoint(k);
            p = from->getContactPoint(k);
            p.m_userPersistentData = nullptr; // the other world's, if anyone's
            if (swapped) SwapSides(p);
        }
    }
}

bool PhysicsWorld3D::ApplyForce(BodyId id, Vec3 v, ForceMode mode) {
    BodyRec* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(v)) return impl_->Refuse(b, guard::Shown("a force", v));
    if (!b->Dynamic()) return true;
    btRigidBody& rb = *b->rb;
    switch (mode) {
    case ForceMode::Force:
        rb.applyCentralForce(ToBt(v));
        break;
    case ForceMode::Acceleration:
        rb.applyCentralForce(ToBt(v) * b->mass);
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(ToBt(v));
        break;
    case ForceMode::VelocityChange:
        rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(v) * rb.getLinearFactor());
        break;
    }
    rb.activate(true);
    return true;
}

bool PhysicsWorld3D::ApplyExplosion(BodyId id, float force, Vec3 centre, float radius, float upwardsModifier,
                                    ForceMode mode) {
    BodyRec* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(force) || !guard::Finite(centre) || !guard::Finite(radius) ||
        !guard::Finite(upwardsModifier))
        return impl_->Refuse(b, "an explosion of " + guard::Number(force) + " at " + guard::Numbers(centre) +
                                    ", radius " + guard::Number(radius) + ", upwards " +
                                    guard::Number(upwardsModifier));
    if (!b->Dynamic()) return true;
    Vec3 c = centre - Vec3{0, upwardsModifier, 0};
    Vec3 d = WorldCenterOfMass(id) - c;
    float dist = d.Length();
    float scale = 1.0f;
    if (radius > 0) {
        if (dist > radius) return true;
        scale = 1.0f - dist / radius;
    }
    Vec3 dir = dist > 1e-6f ? d / dist : Vec3::Up();
    return ApplyForce(id, dir * (force * scale), mode);
}

const StepEvents3D& PhysicsWorld3D::Step(float dt) {
    Impl& w = *impl_;
    for (BodyRec* b : w.withCompanion)
        b->companion->setWorldTransform(b->rb->getWorldTransform());
    w.started.clear();
    // maxSubSteps 0: exactly one step of dt, no accumulator and no interpolation.
    w.world.stepSimulation(dt, 0, dt);
    ++w.stepCount;
    // Bullet's non-static list holds the dynamic and kinematic bodies; the ones it just
    // integrated are still in cache, so this pass is cheap and skips everything asleep. A body
    // that took part in the step (woken in it, or moving) is stamped; a kinematic one only
    // when it moved, so that one standing still keeps its stamp.
    w.moved.clear();
    const auto& bodies = w.world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        const btRigidBody* rb = bodies[i];
        if (!rb->isActive()) continue;
        auto* b = static_cast<BodyRec*>(rb->getUserPointer());
        if (!b) continue;
        if (rb->isKinematicObject()) {
            if (!rb->getLinearVelocity().isZero() || !rb->getAngularVelocity().isZero()) Impl::Stamp(*b);
            continue;
        }
        Impl::Stamp(*b);
        w.moved.push_back({b->index, b->generation});
    }
    w.CollectEvents();
    return w.events;
}

const StepEvents3D& PhysicsWorld3D::Events() const {
    return impl_->events;
}
const std::vector<BodyId>& PhysicsWorld3D::MovedBodies() const {
    return impl_->moved;
}
void PhysicsWorld3D::SetRefreshAllBounds(bool all) {
    impl_->lazyBounds = !all;
    impl_->world.setForceUpdateAllAabbs(all);
}

uint64_t PhysicsWorld3D::StepCount() const {
    return impl_->stepCount;
}

namespace {
struct LayerRayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    btVector3 normal{0, 0, 0};
    uint32_t shape = 0;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        if (!b) return m_closestHitFraction;
        int child = (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
                        ? r.m_localShapeInfo->m_triangleIndex
                        : -1;
        uint32_t s = b->ShapeOf(o->getUserIndex2(), child);
        uint32_t layer = b->shapes.empty() ? 0 : b->shapes[s].desc.layer;
        if (layer >= 32 || !((mask >> layer) & 1u)) return m_closestHitFraction;
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = o;
        shape = s;
        normal =
            normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
} // namespace

bool PhysicsWorld3D::RayCast(Vec3 origin, Vec3 direction, WorldRayHit3D& hit, float maxDistance,
                             uint32_t layerMask) const {
    Vec3 dir = direction.Normalized();
    if (dir == Vec3{} || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kMaxRayLength);
    // A ray with an end that is not finite meets nothing (and never reaches the library).
    if (!guard::Finite(origin) || !guard::Finite(dir) || !guard::Finite(origin + dir * length)) return false;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    LayerRayCallback cb;
    cb.mask = layerMask;
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false; // the callback's hit point is garbage on a miss
    auto* b = static_cast<const BodyRec*>(cb.m_collisionObject->getUserPointer());
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(cb.normal).Normalized();
    hit.body = {b->index, b->generation};
    hit.shape = cb.shape;
    hit.userData = b->shapes.empty() ? 0 : b->shapes[cb.shape].desc.userData;
    return true;
}

} // namespace sc::physics
