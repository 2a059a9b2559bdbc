// Internal to platform/physics: the 2D world's backend over Box2D 2.4, and what its files share.
//
// Each shape becomes one fixture (a polygon of more than 8 points becomes a fan of fixtures).
// Fixture user data points at a tag {body, shape}. A body's mass is the one it is given, not
// the area of its shapes: the shapes are made with density 1 and the mass data scaled after.
// Begin-contact callbacks of Box2D fill the step's events while the step runs; Box2D's world is
// locked then, and the face refuses the changes it cannot take (Busy()).
//
// Split by concept: Box2DBodies.cpp (bodies, their motion, contacts and the step), Box2DShapes.cpp
// (fixtures, bounds, ray casts) and Box2DState.cpp (the state copied bit for bit).
// Depends on: Box2D 2.4, WorldCore.hpp.
#pragma once

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/WorldCore.hpp"

#include <box2d/box2d.h>

#include <vector>

namespace sc::physics {

inline b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

struct Box2DBody;

/// What a fixture's user data points at: its body and the shape it was made for.
struct FixtureTag {
    Box2DBody* body = nullptr;
    uint32_t shape = 0;
};

struct Box2DBody : BodyRecordOf<Dim2> {
    b2Body* body = nullptr;
    std::vector<FixtureTag> tags;                  // one per shape, fixed while the fixtures live
    std::vector<std::vector<b2Fixture*>> fixtures; // per shape; may be longer, the rest empty
    BodyType2D type = BodyType2D::Dynamic;
    bool fixedRotation = false;
};

template <>
struct WorldBackend<Dim2> : WorldCore<Box2DBody>, b2ContactListener {
    b2World world{b2Vec2(0, -9.81f)};
    StepEvents2D events;

    WorldBackend();
    ~WorldBackend() override;
    /// Inside a step (a contact listener) Box2D takes no body, fixture or pose changes.
    bool Busy() const { return world.IsLocked(); }

    // --- Bodies, motion, contacts, the step (Box2DBodies.cpp) --------------------------
    void Create(Box2DBody& b, const BodyDesc2D& desc);
    void Destroy(Box2DBody& b);
    void Enable(Box2DBody& b, bool on);
    void Describe(const Box2DBody& b, BodyDesc2D& d) const;
    void ApplySettings(Box2DBody& b, const BodySettings& s);
    /// The body's mass data from its shapes, scaled to the mass it was given.
    void ApplyMass(Box2DBody& b);
    void SetGravity(Vec2 g) { world.SetGravity(ToB2(g)); }
    Vec2 Gravity() const { return FromB2(world.GetGravity()); }
    // Box2D keeps angles in radians; the face speaks degrees.
    Vec2 Position(const Box2DBody& b) const { return FromB2(b.body->GetPosition()); }
    float Rotation(const Box2DBody& b) const { return b.body->GetAngle() * kRad2Deg; }
    Vec2 Velocity(const Box2DBody& b) const { return FromB2(b.body->GetLinearVelocity()); }
    float AngularVelocity(const Box2DBody& b) const { return b.body->GetAngularVelocity() * kRad2Deg; }
    Vec2 WorldCenterOfMass(const Box2DBody& b) const { return FromB2(b.body->GetWorldCenter()); }
    void SetPose(Box2DBody& b, Vec2 position, float degrees) {
        b.body->SetTransform(ToB2(position), degrees * kDeg2Rad);
        b.body->SetAwake(true);
    }
    // A static body takes no motion and never sleeps.
    void SetVelocity(Box2DBody& b, Vec2 v) {
        if (b.type != BodyType2D::Static) b.body->SetLinearVelocity(ToB2(v));
    }
    void SetAngularVelocity(Box2DBody& b, float degreesPerSecond) {
        if (b.type != BodyType2D::Static) b.body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    }
    bool IsSleeping(const Box2DBody& b) const { return b.type != BodyType2D::Static && !b.body->IsAwake(); }
    void Sleep(Box2DBody& b) {
        if (b.type != BodyType2D::Static) b.body->SetAwake(false);
    }
    void WakeUp(Box2DBody& b) { b.body->SetAwake(true); }
    void ApplyForce(Box2DBody& b, Vec2 v, ForceMode mode);
    void SetBodyType(Box2DBody& b, BodyType2D type);
    void SetGravityScale(Box2DBody& b, float scale);
    void SetFixedRotation(Box2DBody& b, bool on);
    void Step(float dt);
    void BeginContact(b2Contact* c) override;

    // --- Fixtures and queries (Box2DShapes.cpp) -----------------------------------------
    void BuildFixtures(Box2DBody& b);
    void ShapesChanged(Box2DBody& b) { BuildFixtures(b); }
    void TriggerChanged(Box2DBody& b, uint32_t shape);
    Bounds2 ShapeBounds(const Box2DBody& b, uint32_t shape) const;
    bool RayCast(Vec2 origin, Vec2 dir, float length, uint32_t layerMask, WorldRayHit2D& hit) const;

    // --- State (Box2DState.cpp) ---------------------------------------------------------
    BodyState2D GetState(const Box2DBody& b) const;
    void SetState(Box2DBody& b, const BodyState2D& s);
    static bool Finite(const BodyState2D& s);
};

} // namespace sc::physics
