#include "Scripts/Utilites/MathUtils.hpp"

#include "platform/core/Random.hpp"
#include "platform/core/SceneObject.hpp"

#include <cmath>

namespace sc {

namespace {

// The unsigned angle in degrees between u and v, and the sense of the turn from u to v
// (u.x * v.z - u.z * v.x), both on the horizontal plane.
struct FlatTurn {
    float unsignedAngle;
    float sense;
};

FlatTurn Flat(Vec3 u3, Vec3 v3) {
    const Vec2 u{u3.x, u3.z}, v{v3.x, v3.z};
    const float len = std::sqrt(u.SqrLength() * v.SqrLength());
    const float angle =
        len < 1e-15f ? 0.0f : std::acos(std::clamp(Vec2::Dot(u, v) / len, -1.0f, 1.0f)) * 57.29578f;
    return {angle, u.x * v.y - u.y * v.x};
}

// A compass-like bearing: turns towards the right (clockwise seen from above) are positive.
float Bearing(FlatTurn t) {
    return t.sense >= 0.0f ? -t.unsignedAngle : t.unsignedAngle;
}

} // namespace

bool MathUtils::MaskContainsLayer(int mask, int layer) {
    return (mask & layer) != 0;
}

int MathUtils::GetRandomIndexFromListOfChances(const std::vector<float>& chances) {
    float total = 0.0f;
    for (float c : chances)
        total += c;
    const float r = Random::Range(0.0f, total);
    int result = -1;
    float lower = 0.0f, upper = 0.0f;
    // No early exit: with overlapping bounds (negative chances) the last match wins.
    for (std::size_t idx = 0; idx < chances.size(); ++idx) {
        if (idx > 0) lower += chances[idx - 1];
        upper += chances[idx];
        if (lower <= r && r < upper && chances[idx] != 0.0f) result = static_cast<int>(idx);
    }
    return result;
}

float MathUtils::SignedTo360(float signedAngle) {
    return signedAngle < 0.0f ? signedAngle + 360.0f : signedAngle;
}

float MathUtils::Percentage(float minValue, float maxValue, float value) {
    if (minValue == maxValue) return 0.0f;
    const float p = (value - minValue) / (maxValue - minValue);
    return p < 0.0f ? 0.0f : std::min(p, 1.0f);
}

float MathUtils::Interpolate(float a, float b, float t) {
    return (b - a) * t + a;
}

Vec3 MathUtils::PointOnCircle(Vec3 origin, float a, float r) {
    const float theta = std::clamp(a, -180.0f, 180.0f) * kPi / 180.0f;
    return {origin.x + r * std::sin(theta), origin.y, origin.z + r * std::cos(theta)};
}

Vec3 MathUtils::RandomPointOnCircle(Vec3 origin, float r) {
    // Sine and cosine sit on the other axes than in PointOnCircle: any angle is as likely.
    const float theta = Random::Range(-180.0f, 180.0f) * kPi / 180.0f;
    return {origin.x + r * std::cos(theta), origin.y, origin.z + r * std::sin(theta)};
}

Vec3 MathUtils::RandomPointOnArc(const Transform& axis, float r, float d) {
    const float theta = Random::Range(-d / 2.0f, d / 2.0f) * kPi / 180.0f;
    return axis.position() + axis.forward() * (r * std::cos(theta)) + axis.right() * (r * std::sin(theta));
}

Vec3 MathUtils::PointOnQuadCurve(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
    const float s = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - s;
    return p0 * (u * u) + p1 * (2.0f * s * u) + p2 * (s * s);
}

Vec3 MathUtils::LookPositionOnQuad(Vec3 /*p0*/, Vec3 p1, Vec3 p2, float t) {
    return p1 + (p2 - p1) * t;
}

float MathUtils::ShortestRotationAngle(float from, float to) {
    const float f = from < 0.0f ? from + 360.0f : from;
    const float g = to < 0.0f ? to + 360.0f : to;
    if (f == g || (f == 0.0f && g == 360.0f) || (f == 360.0f && g == 0.0f)) return 0.0f;
    float up = 0.0f, down = 0.0f;
    if (f >= g) {
        up = (360.0f - f) + g;
        down = f - g;
    } else if (g > 0.0f) {
        up = g - f;
        down = f + (360.0f - g);
    } else { // both below 0 after the shift: inputs below -360
        up = f + (360.0f - g);
        down = g - f;
    }
    return up <= down ? up : -down;
}

int MathUtils::ShortestRotationDirection(float from, float to) {
    const float a = ShortestRotationAngle(from, to);
    return a > 0.0f ? 1 : a < 0.0f ? -1 : 0;
}

float MathUtils::FlatRelativeSignedAngle(const Transform& origin, Vec3 position) {
    const FlatTurn t = Flat(origin.forward(), position - origin.position());
    return t.sense >= 0.0f ? t.unsignedAngle : -t.unsignedAngle;
}

float MathUtils::FlatAbsoluteSignedAngle(Vec3 origin, Vec3 position) {
    return Bearing(Flat(Vec3::Forward(), position - origin));
}

float MathUtils::FlatFacingSignedAngle(const Transform& origin) {
    return Bearing(Flat(Vec3::Forward(), origin.forward()));
}

Vec3 MathUtils::RandomVector3() {
    return RandomVector3(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
}

Vec3 MathUtils::RandomVector3(float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
    // One statement per draw: the order of arguments in a call is not fixed in C++.
    const float x = Random::Range(minX, maxX);
    const float y = Random::Range(minY, maxY);
    const float z = Random::Range(minZ, maxZ);
    return {x, y, z};
}

} // namespace sc
