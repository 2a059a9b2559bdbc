// Test fixture for the 3D world layer: a world with a floor and helpers to make boxes and
// spheres and to step, so that each test keeps to its point.
#pragma once

#include "platform/physics/PhysicsWorld.hpp"

#include <gtest/gtest.h>

namespace sc::physics::test {

constexpr float kDt = 0.02f;

inline ShapeDesc3D Box(Vec3 size, bool trigger = false) {
    ShapeDesc3D s;
    s.type = ShapeType3D::Box;
    s.size = size;
    s.trigger = trigger;
    return s;
}

inline ShapeDesc3D Sphere(float radius, bool trigger = false) {
    ShapeDesc3D s;
    s.type = ShapeType3D::Sphere;
    s.radius = radius;
    s.trigger = trigger;
    return s;
}

struct TestWorld3D {
    PhysicsWorld3D world;
    std::vector<ContactEvent3D> seen; // every event of every Step(n)

    /// Static ground slab whose top face is at y = topY.
    BodyId CreateFloor(float topY = 0.0f, Vec3 size = {40, 1, 40}, uint32_t layer = 0) {
        BodyDesc3D d;
        d.mass = 0;
        d.position = {0, topY - size.y * 0.5f, 0};
        ShapeDesc3D s = Box(size);
        s.layer = layer;
        d.shapes.push_back(s);
        return world.CreateBody(d);
    }

    BodyId CreateBox(Vec3 position, Vec3 size = {1, 1, 1}, float mass = 1.0f, bool trigger = false) {
        BodyDesc3D d;
        d.mass = mass;
        d.position = position;
        d.angularDamping = 0;
        d.shapes.push_back(Box(size, trigger));
        return world.CreateBody(d);
    }

    BodyId CreateSphere(Vec3 position, float radius = 0.5f, float mass = 1.0f) {
        BodyDesc3D d;
        d.mass = mass;
        d.position = position;
        d.angularDamping = 0;
        d.shapes.push_back(Sphere(radius));
        return world.CreateBody(d);
    }

    /// Steps n times; keeps every event in `seen`.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.Step(kDt);
            const StepEvents3D& e = world.Events();
            seen.insert(seen.end(), e.events.begin(), e.events.end());
        }
    }

    int CountEvents(BodyId a, BodyId b, bool trigger) const {
        int n = 0;
        for (const ContactEvent3D& e : seen)
            if (e.trigger == trigger && ((e.bodyA == a && e.bodyB == b) || (e.bodyA == b && e.bodyB == a)))
                ++n;
        return n;
    }
};

} // namespace sc::physics::test
