// Contacts of the 3D world: Bullet's process-wide contact callbacks (materials combined by their
// average, manifolds that begin and end), the events of a step, and contacts copied from another
// world onto the mirrors of its bodies.
//
// A Bullet manifold with points is a touching pair of shapes (convex shapes get one manifold
// per pair of shapes, compound children included). Bullet's global manifold callbacks tell when
// a manifold gets its first point (the pair began to touch) and when it loses its last one or
// goes away; the world keeps the manifolds that began during the step and reads their points
// after it. So a step costs nothing for contacts that go on, sleeping or not. Manifolds are
// found before integration: an event reports the state at the start of the step that found it.
#include "platform/physics/BulletWorld.hpp"

#include <utility>

namespace sc::physics {
namespace {

using Backend3D = WorldBackend<Dim3>;

// Materials combine by their average, as the game's content expects (Bullet multiplies).
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Per-shape materials for parts whose shapes differ (CF_CUSTOM_MATERIAL_CALLBACK).
void ShapeMaterial(const btCollisionObjectWrapper* w, int index, float& friction, float& restitution) {
    const btCollisionObject* o = w->getCollisionObject();
    friction = o->getFriction();
    restitution = o->getRestitution();
    if (!(o->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK)) return;
    auto* b = static_cast<const BulletBody*>(o->getUserPointer());
    if (!b) return;
    const ShapeDesc3D& d = b->shapes[b->ShapeOf(o->getUserIndex2(), index)];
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

// Bullet's manifold callbacks are global; the body records say which world a manifold is in.
// Objects without a record (a bare Bullet world in the same process) are left alone.
Backend3D* OwnerOf(const btPersistentManifold* m) {
    auto* b = static_cast<const BulletBody*>(m->getBody0()->getUserPointer());
    return b ? b->owner : nullptr;
}
void OnManifoldStarted(btPersistentManifold* const& m) {
    if (Backend3D* w = OwnerOf(m)) w->started.push_back(m);
}
void OnManifoldEnded(btPersistentManifold* const& m) {
    Backend3D* w = OwnerOf(m);
    if (!w) return;
    auto& v = w->started;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == m) {
            v.erase(v.begin() + std::ptrdiff_t(i));
            break;
        }
}

} // namespace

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

void WorldBackend<Dim3>::CollectEvents() {
    events.events.clear();
    events.points.clear();
    for (const btPersistentManifold* m : started) {
        int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* b0 = static_cast<const BulletBody*>(o0->getUserPointer());
        auto* b1 = static_cast<const BulletBody*>(o1->getUserPointer());
        if (!b0 || !b1 || b0 == b1 || b0->shapes.empty() || b1->shapes.empty()) continue;
        const btManifoldPoint& p0 = m->getContactPoint(0);
        uint32_t s0 = b0->ShapeOf(o0->getUserIndex2(), p0.m_index0);
        uint32_t s1 = b1->ShapeOf(o1->getUserIndex2(), p0.m_index1);
        // Body A is the one with the smaller index, so that events do not depend on
        // Bullet's order inside a pair.
        bool swap = b0->index > b1->index;
        const BulletBody* ba = swap ? b1 : b0;
        const BulletBody* bb = swap ? b0 : b1;
        uint32_t sa = swap ? s1 : s0, sb = swap ? s0 : s1;
        ContactEvent e;
        e.bodyA = ba->Id();
        e.bodyB = bb->Id();
        e.shapeA = sa;
        e.shapeB = sb;
        e.userDataA = ba->shapes[sa].userData;
        e.userDataB = bb->shapes[sb].userData;
        e.trigger = ba->shapes[sa].trigger || bb->shapes[sb].trigger;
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

namespace {

btCollisionObject* PartObject(BulletBody& b, int part) {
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

// The manifold Bullet keeps for two collision objects of this world, made (with the broadphase
// pair and the collision algorithm that own it) when there is none yet, so that the next step
// refreshes and extends it as it would one that had been there all along. Null when the two
// may not touch.
btPersistentManifold* ManifoldBetween(Backend3D& w, btCollisionObject* a, btCollisionObject* b) {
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

} // namespace

void WorldBackend<Dim3>::CopyContactsFrom(const WorldBackend& src,
                                          std::span<const PhysicsWorld3D::Mirror> mirrors) {
    WorldBackend& w = *this;
    if (&src == &w) return;
    const uint64_t mark = ++w.mirrorMark;
    if (w.mirrorOf.size() < src.slots.size()) w.mirrorOf.resize(src.slots.size());
    for (const PhysicsWorld3D::Mirror& m : mirrors) {
        BulletBody* original = src.Get(m.original);
        BulletBody* mirror = w.Get(m.mirror);
        if (!original || !mirror || !original->inWorld || !mirror->inWorld) continue;
        w.mirrorOf[original->index] = {mirror, mark};
        mirror->mirrorMark = mark;
    }
    auto mirrored = [](const btCollisionObject* o, uint64_t m) {
        auto* b = static_cast<const BulletBody*>(o->getUserPointer());
        return b && b->mirrorMark == m;
    };
    auto dynamic = [](const btCollisionObject* o) {
        return static_cast<const BulletBody*>(o->getUserPointer())->Dynamic();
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
        auto* ra = static_cast<const BulletBody*>(a->getUserPointer());
        auto* rb = static_cast<const BulletBody*>(b->getUserPointer());
        if (!ra || !rb || ra->owner != &src || rb->owner != &src) continue;
        if (!(ra->Dynamic() || rb->Dynamic())) continue;
        const MirrorSlot& sa = w.mirrorOf[ra->index];
        const MirrorSlot& sb = w.mirrorOf[rb->index];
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

} // namespace sc::physics
