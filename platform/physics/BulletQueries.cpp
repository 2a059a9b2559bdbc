// Queries of the 3D world: ray casts against shapes by layer, and the points where shapes touch
// now (for the debug overlay).
#include "platform/physics/BulletWorld.hpp"

namespace sc::physics {
namespace {

struct LayerRayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    btVector3 normal{0, 0, 0};
    uint32_t shape = 0;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        auto* b = static_cast<const BulletBody*>(o->getUserPointer());
        if (!b) return m_closestHitFraction;
        int child = (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
                        ? r.m_localShapeInfo->m_triangleIndex
                        : -1;
        uint32_t s = b->ShapeOf(o->getUserIndex2(), child);
        uint32_t layer = b->shapes.empty() ? 0 : b->shapes[s].layer;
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

bool WorldBackend<Dim3>::RayCast(Vec3 origin, Vec3 dir, float length, uint32_t layerMask,
                                 WorldRayHit3D& hit) const {
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    LayerRayCallback cb;
    cb.mask = layerMask;
    world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false; // the callback's hit point is garbage on a miss
    auto* b = static_cast<const BulletBody*>(cb.m_collisionObject->getUserPointer());
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(cb.normal).Normalized();
    hit.body = b->Id();
    hit.shape = cb.shape;
    hit.userData = b->shapes.empty() ? 0 : b->shapes[cb.shape].userData;
    return true;
}

void WorldBackend<Dim3>::TouchingPoints(std::vector<ContactPoint3D>& out) const {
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

} // namespace sc::physics
