// The gate of the physics worlds: nothing non-finite enters one.
//
// A NaN or an infinity handed to a physics library spreads through every body it touches and
// never leaves (a cube that ends at NaN never falls below height 0, so its level never
// reloads); Box2D may even corrupt its tree with it. So every world checks each pose,
// rotation, velocity, force, mass, damping and shape it is given: a value that holds a
// non-finite number is refused, the body keeps its last good state, and the world tells its
// refusal listener, which names the body (the scene layer logs an error line).
// Depends on: platform/core/Math.hpp.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace sc::physics {

/// Told of each refused value: the body (null for a world setting such as gravity) and what
/// was refused ("a velocity of (nan, 0, 0)").
using RefusalListener = std::function<void(BodyId body, const std::string& what)>;

namespace guard {

inline bool Finite(float f) {
    return std::isfinite(f);
}
inline bool Finite(Vec2 v) {
    return Finite(v.x) && Finite(v.y);
}
inline bool Finite(Vec3 v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
/// Finite, and long enough to be normalised (huge finite parts overflow the length).
inline bool Finite(Quat q) {
    if (!Finite(q.x) || !Finite(q.y) || !Finite(q.z) || !Finite(q.w)) return false;
    Quat n = q.Normalized();
    return Finite(n.x) && Finite(n.y) && Finite(n.z) && Finite(n.w) &&
           n.x * n.x + n.y * n.y + n.z * n.z + n.w * n.w > 0.5f;
}

inline std::string Number(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(f));
    return buf;
}
/// "(nan, 0, 1)".
inline std::string Numbers(Vec2 v) {
    return "(" + Number(v.x) + ", " + Number(v.y) + ")";
}
inline std::string Numbers(Vec3 v) {
    return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
}
inline std::string Numbers(Quat q) {
    return "(" + Number(q.x) + ", " + Number(q.y) + ", " + Number(q.z) + ", " + Number(q.w) + ")";
}
inline std::string Numbers(float f) {
    return Number(f);
}
/// "a position of (nan, 0, 1)".
template <class T>
std::string Shown(const char* what, T value) {
    return std::string(what) + " of " + Numbers(value);
}

/// Every number of a shape finite (its points included).
inline bool Finite(const ShapeDesc3D& s) {
    if (!Finite(s.center) || !Finite(s.rotation) || !Finite(s.size) || !Finite(s.radius) ||
        !Finite(s.height) || !Finite(s.friction) || !Finite(s.restitution))
        return false;
    for (const Vec3& p : s.points)
        if (!Finite(p)) return false;
    return true;
}
inline bool Finite(const ShapeDesc2D& s) {
    if (!Finite(s.center) || !Finite(s.angle) || !Finite(s.size) || !Finite(s.radius) ||
        !Finite(s.friction) || !Finite(s.restitution))
        return false;
    for (const Vec2& p : s.points)
        if (!Finite(p)) return false;
    return true;
}
template <class Shapes>
bool FiniteShapes(const Shapes& shapes) {
    for (const auto& s : shapes)
        if (!Finite(s)) return false;
    return true;
}

} // namespace guard
} // namespace sc::physics
