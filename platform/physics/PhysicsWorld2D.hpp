// One 2D physics world over Box2D 2.4, with no notion of scene objects.
//
// Same contract as PhysicsWorld3D: bodies by BodyId (stale after removal, calls on stale ids
// are no-ops), one step of exactly dt per Step, events of contacts and trigger overlaps that
// began in that step in reused storage, determinism for worlds built and stepped alike, and
// nothing non-finite let in (setters return false on a refused value; see PhysicsGuard.hpp).
// Angles are degrees (counter-clockwise), angular velocities degrees per second.
// Depends on: platform/core/Math.hpp, Box2D (hidden behind the pimpl).
#pragma once

#include "platform/physics/PhysicsGuard.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <memory>
#include <span>

namespace sc::physics {

class PhysicsWorld2D {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D();
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    /// Who hears of refused values (none by default: they are refused all the same).
    void SetRefusalListener(RefusalListener listener);

    /// Default (0, -9.81).
    void SetGravity(Vec2 g);
    Vec2 Gravity() const;

    BodyId CreateBody(const BodyDesc2D& desc);
    void RemoveBody(BodyId id);
    bool IsValid(BodyId id) const;
    size_t BodyCount() const;
    /// As PhysicsWorld3D::SetEnabled.
    void SetEnabled(BodyId id, bool enabled);
    bool IsEnabled(BodyId id) const;
    uint64_t UserData(BodyId id) const;
    void SetUserData(BodyId id, uint64_t userData);
    BodyDesc2D Describe(BodyId id) const;

    bool SetShapes(BodyId id, std::span<const ShapeDesc2D> shapes);
    uint32_t ShapeCount(BodyId id) const;
    void SetShapeTrigger(BodyId id, uint32_t shape, bool trigger);
    bool IsShapeTrigger(BodyId id, uint32_t shape) const;
    void SetShapeLayer(BodyId id, uint32_t shape, uint32_t layer);
    Bounds2 ShapeBounds(BodyId id, uint32_t shape) const;

    void SetBodyType(BodyId id, BodyType2D type);
    BodyType2D GetBodyType(BodyId id) const;
    bool SetMass(BodyId id, float mass);
    float Mass(BodyId id) const;
    bool SetGravityScale(BodyId id, float scale);
    void SetFixedRotation(BodyId id, bool on);

    Vec2 Position(BodyId id) const;
    float Rotation(BodyId id) const; ///< Degrees.
    bool SetPose(BodyId id, Vec2 position, float degrees);
    Vec2 Velocity(BodyId id) const;
    float AngularVelocity(BodyId id) const; ///< Degrees per second.
    bool SetVelocity(BodyId id, Vec2 v);
    bool SetAngularVelocity(BodyId id, float degreesPerSecond);
    Vec2 WorldCenterOfMass(BodyId id) const;
    bool IsSleeping(BodyId id) const;
    /// Puts a non-static body to sleep: it stops, and stays until something wakes it.
    void Sleep(BodyId id);
    void WakeUp(BodyId id);
    /// As PhysicsWorld3D::GetState / SetState. SetState does nothing inside a step.
    BodyState2D GetState(BodyId id) const;
    bool SetState(BodyId id, const BodyState2D& state);

    /// Force accumulates until the next step; Impulse changes the velocity at once. Other
    /// modes are treated as in 3D (VelocityChange, Acceleration).
    bool ApplyForce(BodyId id, Vec2 v, ForceMode mode = ForceMode::Force);

    /// One step of dt seconds. False (and nothing happens) when dt is not a positive finite
    /// number or when called from inside a step.
    bool Step(float dt);
    const StepEvents2D& Events() const;
    bool RayCast(Vec2 origin, Vec2 direction, WorldRayHit2D& hit, float maxDistance = kInfinity,
                 uint32_t layerMask = kRayMaskDefault) const;
    uint64_t StepCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace sc::physics
