// Value types of the physics world layer: body ids, body settings, body and shape descriptions,
// contact events and ray hits, for the 3D world (Bullet) and the 2D world (Box2D).
//
// What the two dimensions share is written once, as a template over the vector type or as a
// plain struct; each dimension's own parts (shape kinds, motion settings, the state a body
// carries from step to step) stand beside it. Dimensions.hpp gathers them per dimension.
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

constexpr float kInfinity = std::numeric_limits<float>::infinity();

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
template <class V>
struct BoundsOf {
    V min{}, max{};
    V Center() const { return (min + max) * 0.5f; }
    V Size() const { return max - min; }
};
using Bounds3 = BoundsOf<Vec3>;
using Bounds2 = BoundsOf<Vec2>;

/// The settings a body has in both dimensions (beside its pose, its motion and its shapes).
/// A world keeps them as given; the scene layer hands a component's over as a whole.
struct BodySettings {
    float mass = 1.0f;            ///< kg. 3D: 0 makes a body that is not kinematic static.
    float linearDamping = 0.0f;   ///< Per second: 3D velocity decays as exp(-d·t); 2D v *= 1/(1 + dt·d).
    float angularDamping = 0.05f; ///< Per second, the same for angular velocity.
};

/// How a refusal names the settings: each entry one phrase and the numbers it shows, so that a
/// non-finite mass reads "a mass of nan" and a damping "a damping of inf, 0". Every number of
/// BodySettings is named here once: the world's gate checks them through this list.
struct BodySettingName {
    const char* what;
    float BodySettings::*numbers[2];
};
inline constexpr BodySettingName kBodySettingNames[] = {
    {"a mass", {&BodySettings::mass, nullptr}},
    {"a damping", {&BodySettings::linearDamping, &BodySettings::angularDamping}},
};

/// One point of a contact. `normal` points from body B towards body A (unit length).
template <class V>
struct ContactPointOf {
    V point; ///< World position, midway between the two surfaces.
    V normal;
    float separation; ///< Negative when penetrating.
};
using ContactPoint3D = ContactPointOf<Vec3>;
using ContactPoint2D = ContactPointOf<Vec2>;

/// A contact or trigger overlap between two shapes that began in the last step.
/// Its points are `StepEvents::points[firstPoint .. firstPoint + pointCount)`.
struct ContactEvent {
    BodyId bodyA, bodyB;
    uint32_t shapeA = 0, shapeB = 0;       ///< Indices into each body's shapes.
    uint64_t userDataA = 0, userDataB = 0; ///< The two shapes' user data.
    bool trigger = false;                  ///< One of the two shapes is a trigger.
    uint32_t firstPoint = 0, pointCount = 0;
};
using ContactEvent3D = ContactEvent;
using ContactEvent2D = ContactEvent;

/// What one step produced. Kept in the world and reused: valid until the next step.
template <class V>
struct StepEventsOf {
    std::vector<ContactEvent> events; ///< In a deterministic order.
    std::vector<ContactPointOf<V>> points;
};
using StepEvents3D = StepEventsOf<Vec3>;
using StepEvents2D = StepEventsOf<Vec2>;

template <class V>
struct WorldRayHitOf {
    V point{};
    V normal{};
    float distance = 0;
    BodyId body;
    uint32_t shape = 0;
    uint64_t userData = 0; ///< The shape's user data.
};
using WorldRayHit3D = WorldRayHitOf<Vec3>;
using WorldRayHit2D = WorldRayHitOf<Vec2>;

/// What a shape is made of, in both dimensions.
struct ShapeSurface {
    bool trigger = false;     ///< Reports overlaps and lets bodies pass.
    float friction = 0.6f;    ///< Combined with the other shape's by their average.
    float restitution = 0.0f; ///< Bounciness 0..1, combined by the average.
    uint32_t layer = 0;       ///< 0..31, tested against ray-cast masks.
    uint64_t userData = 0;    ///< Opaque to the world; handed back in hits and events.
};

// ---------------------------------------------------------------------------------------------
// 3D

enum class ShapeType3D : uint8_t { Box, Sphere, Capsule, ConvexHull };

/// One collision shape of a 3D body, placed in the body's local frame (the frame of the
/// body's pose). Sizes are world units, already scaled by the caller.
struct ShapeDesc3D : ShapeSurface {
    ShapeType3D type = ShapeType3D::Box;
    Vec3 center{};            ///< Local offset of the shape's centre.
    Quat rotation{};          ///< Local rotation of the shape.
    Vec3 size{1, 1, 1};       ///< Box: full extents.
    float radius = 0.5f;      ///< Sphere, capsule.
    float height = 2.0f;      ///< Capsule: total height, caps included.
    int direction = 1;        ///< Capsule axis: 0 = x, 1 = y, 2 = z.
    std::vector<Vec3> points; ///< Convex hull: its points, local to `center`/`rotation`.
};

/// A 3D body: its pose, motion settings and shapes. mass 0 (or kinematic) makes it
/// not dynamic: mass 0 and not kinematic is a static body.
struct BodyDesc3D : BodySettings {
    Vec3 position{};
    Quat rotation{};
    Vec3 velocity{};
    Vec3 angularVelocity{}; ///< Radians per second, world axes.
    bool kinematic = false; ///< Moved only by setting its pose; pushes dynamic bodies.
    bool gravityOn = true;
    uint8_t constraints = kLockNone; ///< Lock bits, world axes.
    bool canSleep = true;
    uint64_t userData = 0;
    /// Where this body's contacts stand when the world solves them (ascending; ties keep the
    /// order they were found in). Two worlds holding the same bodies under the same keys solve
    /// a body's several contacts in the same order, and so stay alike.
    uint64_t contactOrder = 0;
    std::vector<ShapeDesc3D> shapes;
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

// ---------------------------------------------------------------------------------------------
// 2D

enum class BodyType2D : uint8_t { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ShapeType2D : uint8_t { Box, Circle, Polygon };

struct ShapeDesc2D : ShapeSurface {
    ShapeDesc2D() { friction = 0.4f; }
    ShapeType2D type = ShapeType2D::Box;
    Vec2 center{};            ///< Local offset.
    float angle = 0.0f;       ///< Box: local rotation, degrees.
    Vec2 size{1, 1};          ///< Box: full extents.
    float radius = 0.5f;      ///< Circle.
    std::vector<Vec2> points; ///< Polygon (local, `center` added): its convex hull is used.
};

struct BodyDesc2D : BodySettings {
    Vec2 position{};
    float rotation = 0.0f; ///< Degrees, counter-clockwise.
    Vec2 velocity{};
    float angularVelocity = 0.0f; ///< Degrees per second.
    BodyType2D type = BodyType2D::Dynamic;
    float gravityScale = 1.0f;
    bool fixedRotation = false;
    uint64_t userData = 0;
    std::vector<ShapeDesc2D> shapes;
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

} // namespace sc::physics
