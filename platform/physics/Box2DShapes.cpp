// The shapes of the 2D world's bodies as Box2D fixtures, their bounds, and ray casts by layer.
#include "platform/physics/Box2DWorld.hpp"

#include <algorithm>
#include <cmath>

namespace sc::physics {

void WorldBackend<Dim2>::BuildFixtures(Box2DBody& b) {
    // The lists are emptied, not replaced: a spawned copy is re-activated every prediction
    // run, and rebuilding its fixtures must not free and remake their storage.
    for (auto& list : b.fixtures) {
        for (b2Fixture* f : list)
            b.body->DestroyFixture(f);
        list.clear();
    }
    // Grown only: lists past the shape count stay empty, and a body that goes to no shapes
    // and back (deactivated and activated) keeps them.
    if (b.fixtures.size() < b.shapes.size()) b.fixtures.resize(b.shapes.size());
    b.tags.assign(b.shapes.size(), {});
    for (uint32_t i = 0; i < b.shapes.size(); ++i) {
        const ShapeDesc2D& s = b.shapes[i];
        b.tags[i] = {&b, i};
        b2FixtureDef fd;
        fd.density = 1.0f;
        fd.friction = s.friction;
        fd.restitution = s.restitution;
        fd.isSensor = s.trigger;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(&b.tags[i]);
        auto add = [&](const b2Shape& shape) {
            fd.shape = &shape;
            b.fixtures[i].push_back(b.body->CreateFixture(&fd));
        };
        switch (s.type) {
        case ShapeType2D::Box: {
            b2PolygonShape p;
            p.SetAsBox(std::max(std::fabs(s.size.x) * 0.5f, 1e-3f),
                       std::max(std::fabs(s.size.y) * 0.5f, 1e-3f), ToB2(s.center), s.angle * kDeg2Rad);
            add(p);
            break;
        }
        case ShapeType2D::Circle: {
            b2CircleShape c;
            c.m_p = ToB2(s.center);
            c.m_radius = std::max(std::fabs(s.radius), 1e-3f);
            add(c);
            break;
        }
        case ShapeType2D::Polygon: {
            size_t n = s.points.size();
            if (n < 3) break;
            b2Vec2 v[b2_maxPolygonVertices];
            // Fans of at most 8 points from the first point.
            for (size_t start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
                int count = 0;
                v[count++] = ToB2(s.points[0] + s.center);
                for (size_t k = start; k < n && count < b2_maxPolygonVertices; ++k)
                    v[count++] = ToB2(s.points[k] + s.center);
                // Box2D asserts on degenerate hulls: skip pieces without area.
                float area = 0;
                for (int k = 0; k < count; ++k)
                    area += b2Cross(v[k], v[(k + 1) % count]);
                if (count < 3 || std::fabs(area) < 1e-6f) continue;
                b2PolygonShape p;
                p.Set(v, count);
                add(p);
            }
            break;
        }
        }
    }
    ApplyMass(b);
}

void WorldBackend<Dim2>::TriggerChanged(Box2DBody& b, uint32_t shape) {
    for (b2Fixture* f : b.fixtures[shape])
        f->SetSensor(b.shapes[shape].trigger);
}

Bounds2 WorldBackend<Dim2>::ShapeBounds(const Box2DBody& b, uint32_t shape) const {
    if (b.fixtures[shape].empty()) return {};
    b2AABB box;
    bool first = true;
    for (b2Fixture* f : b.fixtures[shape]) {
        b2AABB a;
        f->GetShape()->ComputeAABB(&a, b.body->GetTransform(), 0);
        if (first)
            box = a;
        else
            box.Combine(a);
        first = false;
    }
    return {FromB2(box.lowerBound), FromB2(box.upperBound)};
}

namespace {
struct RayCallback2D : b2RayCastCallback {
    uint32_t mask = 0;
    const FixtureTag* tag = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;

    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
        auto* t = reinterpret_cast<const FixtureTag*>(f->GetUserData().pointer);
        if (!t) return -1;
        uint32_t layer = t->body->shapes[t->shape].layer;
        if (layer >= 32 || !((mask >> layer) & 1u)) return -1; // ignore and go on
        tag = t;
        point = p;
        normal = n;
        fraction = frac;
        return frac; // clip the ray: the closest hit wins
    }
};
} // namespace

bool WorldBackend<Dim2>::RayCast(Vec2 origin, Vec2 dir, float length, uint32_t layerMask,
                                 WorldRayHit2D& hit) const {
    RayCallback2D cb;
    cb.mask = layerMask;
    world.RayCast(&cb, ToB2(origin), ToB2(origin + dir * length));
    if (!cb.tag) return false;
    hit.point = FromB2(cb.point);
    hit.normal = FromB2(cb.normal);
    hit.distance = cb.fraction * length;
    hit.body = cb.tag->body->Id();
    hit.shape = cb.tag->shape;
    hit.userData = cb.tag->body->shapes[cb.tag->shape].userData;
    return true;
}

} // namespace sc::physics
