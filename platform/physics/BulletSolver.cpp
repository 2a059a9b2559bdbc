// The contact-ordered solver of the 3D world: Bullet's dynamics world made to give the same
// results in two worlds that hold the same bodies, whatever each world's history.
//
// Bullet works out, keeps and solves contacts in orders that are a world's history: the order
// the broadphase proxies of a pair were made in, the order manifolds stand in the dispatcher, the
// island numbers. A prediction scene makes its copies anew, and the same bodies would part from
// their originals in the last bits. Here a pair is taken, and contacts are solved, in the order
// of the bodies' contact-order keys; islands are joined by the contacts that touch.
#include "platform/physics/BulletWorld.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>

namespace sc::physics {

// Bullet works out the contacts of a pair of objects with the two in the order their broadphase
// proxies were made, and the manifold it keeps takes that order too. That order is a world's
// history (a prediction copy's proxy is made anew every run), and the same two boxes give
// contacts that differ in the last bits when taken the other way round. This world takes the
// two in the order of their contact-order keys (Bullet's where the keys are equal), so that two
// worlds holding the same bodies under the same keys work out every pair alike. Otherwise as
// Bullet's own near callback.
void OrderedPair(btBroadphasePair& pair, btCollisionObject*& first, btCollisionObject*& second) {
    first = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    second = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (ContactOrderOf(second) < ContactOrderOf(first)) std::swap(first, second);
}

void OrderedNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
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

// Islands (the bodies that wake and sleep together) are joined by the contacts that touch,
// not, as Bullet joins them, by the broadphase pairs: those follow the fattened bounds the
// broadphase keeps for each body, which are a world's history (a copy made anew every
// prediction run has others than the body it copies), and a box that one world wakes a
// step before the other parts from it at once. Contacts are the same in two such worlds.
void OrderedWorld::calculateSimulationIslands() {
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
void OrderedWorld::updateAabbs() {
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!o->isActive()) continue;
        const auto* owner = static_cast<const BulletBody*>(o->getUserPointer());
        if (owner && !owner->Dynamic()) continue;
        updateSingleAabb(o);
    }
}

// Bullet solves the contacts of a step in the order its manifolds stand in the dispatcher, and
// that order is the world's history: a manifold that goes has the last one moved into its place.
// It then sorts them by island numbers, which differ from world to world too. Two worlds holding
// the same bodies (the game's and a prediction scene's) would solve a body's several contacts
// (a cube on two pieces of ground) in different orders and drift apart. This world solves the
// contacts that Bullet would solve, in the order of the bodies' contact-order keys, so that two
// such worlds solve them alike; islands wake and sleep as Bullet has them do.
void OrderedWorld::solveConstraints(btContactSolverInfo& info) {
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

// Sorted by the bodies' keys, manifolds of equal keys (a body and the trigger companion of
// another) keeping the dispatcher's order, as a stable sort would. The keys are read once and
// sorted with their places, so that a step of many contacts costs n log n, not the n^2 that an
// insertion sort costs once the dispatcher's order moves far (a pile of pieces knocked over); a
// list already in order, as it comes in a quiet step, is left as it is. No allocation once
// warm: the lists keep their storage and std::sort works in place.
void OrderedWorld::SortByContactOrder() {
    const int n = manifolds_.size();
    sortKeys_.resize(static_cast<size_t>(n));
    bool sorted = true;
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = manifolds_[i];
        const uint64_t a = ContactOrderOf(m->getBody0()), b = ContactOrderOf(m->getBody1());
        SortKey& k = sortKeys_[static_cast<size_t>(i)];
        k = {std::min(a, b), std::max(a, b), i};
        if (i > 0) {
            const SortKey& prev = sortKeys_[static_cast<size_t>(i - 1)];
            if (k.first < prev.first || (k.first == prev.first && k.second < prev.second)) sorted = false;
        }
    }
    if (sorted) return;
    std::sort(sortKeys_.begin(), sortKeys_.end(), [](const SortKey& x, const SortKey& y) {
        if (x.first != y.first) return x.first < y.first;
        if (x.second != y.second) return x.second < y.second;
        return x.index < y.index;
    });
    sortedManifolds_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sortedManifolds_[static_cast<size_t>(i)] = manifolds_[sortKeys_[static_cast<size_t>(i)].index];
    for (int i = 0; i < n; ++i)
        manifolds_[i] = sortedManifolds_[static_cast<size_t>(i)];
}

} // namespace sc::physics
