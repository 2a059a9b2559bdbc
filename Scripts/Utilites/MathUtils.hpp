// Stateless math for gameplay code: layer masks, a weighted random choice, angle arithmetic
// on the horizontal plane, points on circles, arcs and quadratic curves, random vectors.
//
// Angles are degrees unless a name says otherwise. The horizontal plane is the world x-z
// plane, read as a 2D plane with x first and z second. The random helpers draw from the
// engine's shared generator (float draws include both ends), each in the order documented,
// so a seeded run repeats them exactly.
#pragma once

#include "platform/core/Math.hpp"

#include <vector>

namespace sc {

class Transform;

class MathUtils {
public:
    /// True when `mask` and `layer` share a bit: `layer` is a bit pattern, not a layer number.
    static bool MaskContainsLayer(int mask, int layer);
    /// Index picked with probability proportional to its chance, or -1 (an empty list, all
    /// zeros, or a draw equal to the total). One draw in [0, total], even for an empty list.
    static int GetRandomIndexFromListOfChances(const std::vector<float>& chances);
    /// A negative angle turned into [0, 360): a + 360 when a < 0, else a.
    static float SignedTo360(float signedAngle);
    /// Where `value` lies from `minValue` (0) to `maxValue` (1), clamped to [0, 1]; 0 when
    /// the bounds are equal.
    static float Percentage(float minValue, float maxValue, float value);
    /// (b - a) * t + a; `t` is not clamped.
    static float Interpolate(float a, float b, float t);
    /// The point at distance `r` from `origin` on the horizontal circle, at angle `a` (clamped
    /// to [-180, 180]) from +z towards +x.
    static Vec3 PointOnCircle(Vec3 origin, float a, float r);
    /// A random point at distance `r` from `origin` on the horizontal circle (one draw).
    static Vec3 RandomPointOnCircle(Vec3 origin, float r);
    /// A random point at distance `r` from `axis` on an arc of `d` degrees centred on its
    /// forward axis, positive angles towards its right (one draw).
    static Vec3 RandomPointOnArc(const Transform& axis, float r, float d);
    /// Quadratic curve from `p0` through control `p1` to `p2`; `t` clamped to [0, 1].
    static Vec3 PointOnQuadCurve(Vec3 p0, Vec3 p1, Vec3 p2, float t);
    /// The point to look at from PointOnQuadCurve(p0, p1, p2, t): p1 + (p2 - p1) * t, `t` not
    /// clamped (`p0` takes no part).
    static Vec3 LookPositionOnQuad(Vec3 p0, Vec3 p1, Vec3 p2, float t);
    /// Signed turn from `from` to `to`, positive towards increasing angles; half turns go
    /// positive. Inputs from -360 up.
    static float ShortestRotationAngle(float from, float to);
    /// Sign of ShortestRotationAngle: 1, -1 or 0.
    static int ShortestRotationDirection(float from, float to);
    /// Horizontal angle from `origin`'s forward axis to `position`: targets to the left
    /// (seen from above) are positive.
    static float FlatRelativeSignedAngle(const Transform& origin, Vec3 position);
    /// Horizontal bearing of `position` from `origin`, measured from world +z: targets to the
    /// right are positive.
    static float FlatAbsoluteSignedAngle(Vec3 origin, Vec3 position);
    /// Horizontal bearing of `origin`'s forward axis from world +z: right is positive.
    static float FlatFacingSignedAngle(const Transform& origin);
    /// Each component drawn in [-1, 1], in the order x, y, z.
    static Vec3 RandomVector3();
    /// Each component drawn in its range (both ends included), in the order x, y, z.
    static Vec3 RandomVector3(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
};

} // namespace sc
