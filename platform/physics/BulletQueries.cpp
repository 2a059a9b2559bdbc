// Queries of the 3D world: ray casts against shapes by layer, and the points where shapes touch
// now (for the debug overlay).
#include "platform/physics/BulletWorld.hpp"

namespace sc::physics {
namespace {

// A hit must lie within the bounds of the object's shape. Bullet's ray test against a convex
// shape reports hits a little outside it (in the rounding of its margin) whenever the
// broadphase hands it the object, and the broadphase hands it an object whose stored bounds,
// fattened by how it moved in this world's past, reach the ray. A ray just past the edge of a
// box then hit it in one world and missed its copy in another: the same ray, the same shapes,
// two answers. Bounded by the shape's own bounds, the answer depends on the shapes alone.
constexpr btScalar kBoundsSlack = btScalar(1e-4);

struct LayerRayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    btVector3 normal{0, 0, 0};
    uint32_t shape = 0;
    btVector3 from{0, 0, 0}, to{0, 0, 0};

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        auto* b = static_cast<const BulletBody*>(o->getUserPointer());
        if (!b) return m_closestHitFraction;
        if (!WithinBounds(*o, from.lerp(to, r.m_hitFraction))) return m_closestHitFraction;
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

    static bool WithinBounds(const btCollisionObject& o, const btVector3& point) {
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        const btVector3 slack(kBoundsSlack, kBoundsSlack, kBoundsSlack);
        lo -= slack;
        hi += slack;
        return point.x() >= lo.x() && point.y() >= lo.y() && point.z() >= lo.z() && point.x() <= hi.x() &&
               point.y() <= hi.y() && point.z() <= hi.z();
    }
};

} // namespace

bool WorldBackend<Dim3>::RayCast(Vec3 origin, Vec3 dir, float length, uint32_t layerMask,
                                 WorldRayHit3D& hit) const {
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    LayerRayCallback cb;
    cb.mask = layerMask;
    cb.from = from;
    cb.to = to;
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
