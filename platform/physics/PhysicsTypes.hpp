// Value types of the physics world layer: body ids, body and shape descriptions, contact
// events and ray hits, for the 3D world (PhysicsWorld3D) and the 2D world (PhysicsWorld2D).
//
// Nothing here knows Bullet, Box2D or scene objects. Bodies are referred to by small ids
// {index, generation}; an id goes stale when its body is removed and every operation on a
// stale id is a no-op that returns a neutral value.
#pragma once

#include "platform/core/Math.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace sc::physics {

/// A body of one world. Generation 0 never names a body, so a default id is empty.
struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;

    constexpr bool IsNull() const { return generation == 0; }
    constexpr bool operator==(const BodyId&) const = default;
};

/// How a rigid body takes an applied vector. 3D bodies know all four; 2D bodies take
/// Force and Impulse only.
enum class ForceMode : uint8_t {
    Force,          ///< Continuous force (N): acts over the next step, v += F·dt/m.
    Impulse,        ///< Impulse (N·s): v += J/m at once.
    VelocityChange, ///< Δv at once, mass ignored.
    Acceleration,   ///< Continuous acceleration (m/s²) over the next step, mass ignored: v += a·dt.
};

/// Layer 1 is "No Ray Hits": the default ray-cast mask holds every layer but it.
constexpr uint32_t kNoRayHitsLayer = 1;
constexpr uint32_t kRayMaskDefault = ~(1u << kNoRayHitsLayer);
constexpr uint32_t kAllLayers = ~0u;

/// Per-axis movement constraints of a 3D body (bit set): moves along and turns about the world
/// axes that it does not make.
enum AxisLock : uint8_t {
    kLockNone = 0,
    kLockMoveX = 1 << 0,
    kLockMoveY = 1 << 1,
    kLockMoveZ = 1 << 2,
    kLockTurnX = 1 << 3,
    kLockTurnY = 1 << 4,
    kLockTurnZ = 1 << 5,
    kLockMove = kLockMoveX | kLockMoveY | kLockMoveZ,
    kLockTurn = kLockTurnX | kLockTurnY | kLockTurnZ,
    kLockAll = kLockMove | kLockTurn,
};

/// Axis-aligned box in world space.
struct Bounds3 {
    Vec3 min, max;
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Size() const { return max - min; }
};
struct Bounds2 {
    Vec2 min, max;
    Vec2 Center() const { return (min + max) * 0.5f; }
    Vec2 Size() const { return max - min; }
};

// ---------------------------------------------------------------------------------------------
// 3D

enum class ShapeType3D : uint8_t { Box, Sphere, Capsule, ConvexHull };

/// One collision shape of a 3D body, placed in the body's local frame (the frame of the
/// body's pose). Sizes are world units, already scaled by the caller.
struct ShapeDesc3D {
    ShapeType3D type = ShapeType3D::Box;
    Vec3 center{};            ///< Local offset of the shape's centre.
    Quat rotation{};          ///< Local rotation of the shape.
    Vec3 size{1, 1, 1};       ///< Box: full extents.
    float radius = 0.5f;      ///< Sphere, capsule.
    float height = 2.0f;      ///< Capsule: total height, caps included.
    int direction = 1;        ///< Capsule axis: 0 = x, 1 = y, 2 = z.
    std::vector<Vec3> points; ///< Convex hull: its points, local to `center`/`rotation`.
    bool trigger = false;     ///< Reports overlaps and lets bodies pass.
    float friction = 0.6f;    ///< Combined with the other shape's by their average.
    float restitution = 0.0f; ///< Bounciness 0..1, combined by the average.
    uint32_t layer = 0;       ///< 0..31, tested against ray-cast masks.
    uint64_t userData = 0;    ///< Opaque to the world; handed back in hits and events.
};

/// A 3D body: its pose, motion settings and shapes. mass 0 (or kinematic) makes it
/// not dynamic: mass 0 and not kinematic is a static body.
struct BodyDesc3D {
    Vec3 position{};
    Quat rotation{};
    Vec3 velocity{};
    Vec3 angularVelocity{}; ///< Radians per second, world axes.
    float mass = 1.0f;      ///< kg; 0 = static.
    bool kinematic = false; ///< Moved only by setting its pose; pushes dynamic bodies.
    bool gravityOn = true;
    float linearDamping = 0.0f;      ///< Per second: velocity decays as exp(-linearDamping·t).
    float angularDamping = 0.05f;    ///< Per second, the same for angular velocity.
    uint8_t constraints = kLockNone; ///< Lock bits, world axes.
    bool canSleep = true;
    uint64_t userData = 0;
    /// Where this body's contacts stand when the world solves them (ascending; ties keep the
    /// order they were found in). Two worlds holding the same bodies under the same keys solve
    /// a body's several contacts in the same order, and so stay alike.
    uint64_t contactOrder = 0;
    std::vector<ShapeDesc3D> shapes;
};

/// One point of a contact. `normal` points from body B towards body A (unit length).
struct ContactPoint3D {
    Vec3 point; ///< World position, midway between the two surfaces.
    Vec3 normal;
    float separation; ///< Negative when penetrating.
};

/// A contact or trigger overlap between two shapes that began in the last step.
/// Its points are `StepEvents3D::points[firstPoint .. firstPoint + pointCount)`.
struct ContactEvent3D {
    BodyId bodyA, bodyB;
    uint32_t shapeA = 0, shapeB = 0;       ///< Indices into each body's shapes.
    uint64_t userDataA = 0, userDataB = 0; ///< The two shapes' user data.
    bool trigger = false;                  ///< One of the two shapes is a trigger.
    uint32_t firstPoint = 0, pointCount = 0;
};

/// What one step produced. Kept in the world and reused: valid until the next step.
struct StepEvents3D {
    std::vector<ContactEvent3D> events; ///< In a deterministic order.
    std::vector<ContactPoint3D> points;
};

/// Everything that carries a 3D body from one step to the next, exactly as its world holds it:
/// the centre-of-mass frame as a matrix (a quaternion would round it), the frame of the last
/// step (a kinematic body's velocity comes from the two), the velocities, the forces gathered for
/// the next step, and the sleep state with its countdown. Opaque: only a world reads or writes
/// the fields. Setting it on a body of the same shapes and settings, in any world, makes that
/// body go on bit for bit as the one it was taken from. Compared by its bits.
struct BodyState3D {
    float frame[16] = {};     // basis rows, then the origin; 4 floats each
    float lastFrame[16] = {}; // the same, for the frame the last step started from
    float velocity[4] = {};
    float angularVelocity[4] = {};
    float force[4] = {};
    float torque[4] = {};
    int32_t activation = 0;
    float sleepTimer = 0;

    bool operator==(const BodyState3D& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct WorldRayHit3D {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    BodyId body;
    uint32_t shape = 0;
    uint64_t userData = 0; ///< The shape's user data.
};

// ---------------------------------------------------------------------------------------------
// 2D

enum class BodyType2D : uint8_t { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ShapeType2D : uint8_t { Box, Circle, Polygon };

struct ShapeDesc2D {
    ShapeType2D type = ShapeType2D::Box;
    Vec2 center{};            ///< Local offset.
    float angle = 0.0f;       ///< Box: local rotation, degrees.
    Vec2 size{1, 1};          ///< Box: full extents.
    float radius = 0.5f;      ///< Circle.
    std::vector<Vec2> points; ///< Polygon (local, `center` added): its convex hull is used.
    bool trigger = false;
    float friction = 0.4f;
    float restitution = 0.0f;
    uint32_t layer = 0;
    uint64_t userData = 0;
};

struct BodyDesc2D {
    Vec2 position{};
    float rotation = 0.0f; ///< Degrees, counter-clockwise.
    Vec2 velocity{};
    float angularVelocity = 0.0f; ///< Degrees per second.
    BodyType2D type = BodyType2D::Dynamic;
    float mass = 1.0f;
    float gravityScale = 1.0f;
    float linearDamping = 0.0f; ///< v *= 1 / (1 + dt·linearDamping) per step.
    float angularDamping = 0.05f;
    bool fixedRotation = false;
    uint64_t userData = 0;
    std::vector<ShapeDesc2D> shapes;
};

struct ContactPoint2D {
    Vec2 point;
    Vec2 normal; ///< From body B towards body A.
    float separation;
};

struct ContactEvent2D {
    BodyId bodyA, bodyB;
    uint32_t shapeA = 0, shapeB = 0;
    uint64_t userDataA = 0, userDataB = 0;
    bool trigger = false;
    uint32_t firstPoint = 0, pointCount = 0;
};

struct StepEvents2D {
    std::vector<ContactEvent2D> events;
    std::vector<ContactPoint2D> points;
};

/// As BodyState3D, for a 2D body: its frame as held (origin, and the rotation's sine and cosine,
/// not an angle to take them from again), the centre of mass and angle at the start of the last
/// step and now, the velocities, the forces gathered for the next step, and the sleep state with
/// its timer. Opaque, compared by its bits.
struct BodyState2D {
    float frame[4] = {}; // origin x, y; sine, cosine
    float sweep[7] =
        {}; // centre at step start x, y; centre x, y; angle at step start; angle; time of impact fraction
    float velocity[3] = {}; // x, y, angular (radians per second)
    float force[3] = {};    // x, y, torque
    float sleepTimer = 0;
    uint32_t awake = 0;

    bool operator==(const BodyState2D& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct WorldRayHit2D {
    Vec2 point;
    Vec2 normal;
    float distance = 0;
    BodyId body;
    uint32_t shape = 0;
    uint64_t userData = 0;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace sc::physics
