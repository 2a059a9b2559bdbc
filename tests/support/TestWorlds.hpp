// The test fixture family: one base for each level the tests work at, with what every suite
// needs (one fixed step a frame, a floor, boxes, stepping, recording what happened); each suite's
// fixture is a thin layer over one of them that adds its own objects.
//
// - physics::test::TestWorld3D: a bare 3D physics world, no scenes: a floor, boxes and spheres,
//   steps that keep every contact event, and poses recorded step by step.
// - test::EngineWorld: a headless runner stepped in frames of one fixed step, objects built the
//   way a scene load builds them, a floor and boxes of components, scripted input, and what the
//   log recorded (lines, error lines).
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsWorld.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sc::test {

/// One frame, one fixed step: the step every fixture advances by.
constexpr float kDt = 0.02f;

inline void ExpectColor(Rgba actual, Rgba expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

inline void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace sc::test

namespace sc::physics::test {

using sc::test::kDt;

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

/// A static slab of `size` whose top face is at y = topY, on `layer`, under `contactOrder` when
/// one is given.
inline BodyId AddFloor(PhysicsWorld3D& w, float topY = 0.0f, Vec3 size = {40, 1, 40}, uint32_t layer = 0,
                       std::optional<std::uint64_t> contactOrder = {}) {
    BodyDesc3D d;
    d.mass = 0;
    d.position = {0, topY - size.y * 0.5f, 0};
    if (contactOrder) d.contactOrder = *contactOrder;
    ShapeDesc3D s = Box(size);
    s.layer = layer;
    d.shapes.push_back(s);
    return w.CreateBody(d);
}

struct Pose {
    Vec3 p;
    Quat q;
};

/// Every body's pose after each of `steps` steps, in the order given.
inline std::vector<Pose> StepAndRecord(PhysicsWorld3D& w, const std::vector<BodyId>& bodies, int steps) {
    std::vector<Pose> out;
    for (int s = 0; s < steps; ++s) {
        w.Step(kDt);
        for (BodyId b : bodies)
            out.push_back({w.Position(b), w.Rotation(b)});
    }
    return out;
}

struct TestWorld3D {
    PhysicsWorld3D world;
    std::vector<ContactEvent3D> seen; // every event of every Step(n)

    /// Static ground slab whose top face is at y = topY.
    BodyId CreateFloor(float topY = 0.0f, Vec3 size = {40, 1, 40}, uint32_t layer = 0) {
        return AddFloor(world, topY, size, layer);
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
    /// As StepAndRecord on this world.
    std::vector<Pose> Record(const std::vector<BodyId>& bodies, int steps) {
        return StepAndRecord(world, bodies, steps);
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

namespace sc::test {

class EngineWorld : public ::testing::Test {
protected:
    using Fill = std::function<void(SceneObject&)>;

    /// An object built inactive in the active scene (or under `parent`), filled by `fill`, then
    /// activated, as a scene load builds one: what wakes on it finds it complete.
    static SceneObject& Build(const std::string& name, Vec3 position, const Fill& fill,
                              Transform* parent = nullptr) {
        SceneObject& g = SceneObject::Create(name, parent);
        g.SetActive(false);
        g.transform().SetPosition(position);
        if (fill) fill(g);
        g.SetActive(true);
        return g;
    }
    /// An empty object, active at once, in the active scene (or under `parent`).
    static SceneObject& Make(const std::string& name, Vec3 position = {}, Transform* parent = nullptr) {
        SceneObject& g = SceneObject::Create(name, parent);
        g.transform().SetPosition(position);
        return g;
    }
    /// "Ground": a static 40 x 40 slab whose top is at y = 0, and what `more` adds.
    static SceneObject& Floor(const Fill& more = {}) {
        return Build("Ground", {0, -0.5f, 0}, [&](SceneObject& g) {
            g.Add<BoxCollider>().SetSize({40, 1, 40});
            if (more) more(g);
        });
    }
    /// A unit dynamic box (a box collider and a body), and what `more` adds.
    static SceneObject& Box(const std::string& name, Vec3 position, const Fill& more = {}) {
        return Build(name, position, [&](SceneObject& g) {
            g.Add<BoxCollider>();
            g.Add<Body>();
            if (more) more(g);
        });
    }

    void Step(int frames = 1) { runner.Run(frames, kDt); }
    /// Steps until `done()` holds, at most `maxFrames`; false when it never did.
    template <class F>
    bool StepUntil(F done, int maxFrames = 500) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runner.Step(kDt);
        }
        return done();
    }
    /// Queues one input event for the next frame.
    void Input(InputEvent e) { runner.input.Push(e); }

    /// Lines of the log holding `text`.
    int Count(const std::string& text) const { return runner.log.Count(text); }
    bool HasError(const std::string& text) const {
        for (auto& l : runner.log.lines)
            if (l.error && l.text.find(text) != std::string::npos) return true;
        return false;
    }
    int ErrorCount() const {
        int n = 0;
        for (auto& l : runner.log.lines)
            n += l.error ? 1 : 0;
        return n;
    }
    /// Every error line so far, each also reported as a test failure.
    int Errors() const {
        int n = 0;
        for (auto& l : runner.log.lines)
            if (l.error) {
                ADD_FAILURE() << l.text;
                ++n;
            }
        return n;
    }

    Runner runner;
};

} // namespace sc::test
