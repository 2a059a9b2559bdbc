/*
 * Wraps angles and builds, converts and compares rotations. Quaternions are the working form;
 * ToEuler and LookRotation go through a matrix whose columns are the rotated x, y and z axes, a
 * layout ToMatrix and FromMatrix must share.
 */
#include "platform/core/Math.hpp"

namespace sc {

namespace {
// Row-major 3x3 rotation matrix of a unit quaternion.
struct Mat3 {
    float m[3][3];
};

// Holds for a unit quaternion only, which is why ToEuler normalizes first.
Mat3 ToMatrix(Quat q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
             {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
             {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Each branch takes the root for a component that is well away from zero, then divides by s, four
// times that component. The identity has trace 3, so s = 4 and w = 1; a half turn about y has
// trace -1 and takes the third branch, where y = 1.
Quat FromMatrix(const Mat3& a) {
    const float(&m)[3][3] = a.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    return q.Normalized();
}
} // namespace

// The result is in [0, 360): fmod keeps the sign of its input, so -90 stays -90 and becomes 270.
float mathf::Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    if (r >= 360.0f) r = 0.0f;
    return r;
}

// The result is in (-180, 180]: from 350 to 10 is 20, from 10 to 350 is -20, and an exact half
// turn is 180.
float mathf::ShortestTurn(float from, float to) {
    float d = Repeat360(to - from);
    return d > 180.0f ? d - 360.0f : d;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    if (n == Vec3{}) return Identity();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::FromEuler(Vec3 d) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    Quat qx = AngleAxis(d.x, Vec3::Right());
    Quat qy = AngleAxis(d.y, Vec3::Up());
    Quat qz = AngleAxis(d.z, Vec3::Forward());
    return qy * qx * qz;
}

Vec3 Quat::ToEuler() const {
    Mat3 r = ToMatrix(Normalized());
    const float(&m)[3][3] = r.m;
    // For the order y, x, z this element is -sin(x). Rounding can carry it just past 1, where asin
    // would return NaN.
    float sx = std::clamp(-m[1][2], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        // Both arguments carry the factor cos(x), which is positive here and cancels. Near 90
        // degrees it vanishes, hence the other branch.
        y = std::atan2(m[0][2], m[2][2]);
        z = std::atan2(m[1][0], m[1][1]);
    } else {
        // Gimbal lock: y and z turn about the same axis; put it all on y.
        y = std::atan2(-m[2][0], m[0][0]);
        z = 0;
    }
    return {mathf::Repeat360(x * kRad2Deg), mathf::Repeat360(y * kRad2Deg), mathf::Repeat360(z * kRad2Deg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f == Vec3{}) return Identity();
    Vec3 r = Vec3::Cross(up, f).Normalized();
    // The helper axis must not be nearly parallel to f, or the cross product would vanish again; x
    // is used unless f leans strongly along it.
    if (r == Vec3{}) {
        // Looking straight along `up`: any right vector orthogonal to f will do.
        r = Vec3::Cross(std::fabs(f.x) < 0.9f ? Vec3::Right() : Vec3::Forward(), f).Normalized();
        r = Vec3::Cross(r, f).Normalized();
    }
    Vec3 u = Vec3::Cross(f, r);
    Mat3 m{{{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}}};
    return FromMatrix(m);
}

float Quat::Angle(Quat a, Quat b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. Angles under
    // about 0.16 degrees read as 0.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float cosom = Dot(a, b);
    // Negating b keeps its rotation but makes the blend take the shorter way round.
    if (cosom < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosom = -cosom;
    }
    float k0, k1;
    // For nearly equal rotations sin(om) is close to zero and the division loses precision; a
    // linear blend, normalized below, is close enough.
    if (cosom > 0.9995f) {
        k0 = 1 - t;
        k1 = t;
    } else {
        float om = std::acos(cosom);
        float so = std::sin(om);
        k0 = std::sin((1 - t) * om) / so;
        k1 = std::sin(t * om) / so;
    }
    return Quat{a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1}
        .Normalized();
}

Quat Quat::RotationBetween(Vec3 from, Vec3 to) {
    Vec3 f = from.Normalized(), t = to.Normalized();
    if (f == Vec3{} || t == Vec3{}) return Identity();
    float d = Vec3::Dot(f, t);
    if (d > 1.0f - 1e-6f) return Identity();
    // Opposite vectors have no cross product to serve as axis, so any perpendicular one is used:
    // from x, or from y when f lies along x.
    if (d < -1.0f + 1e-6f) {
        Vec3 axis = Vec3::Cross(Vec3::Right(), f);
        if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), f);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(f, t);
    // Adding 1 to the cosine halves the angle once normalized: at 90 degrees the cross product has
    // length 1 and w = 1, giving 0.707 each.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

} // namespace sc
