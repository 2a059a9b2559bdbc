// 4x4 matrices for the renderer: object-to-world placement, camera view and projection.
//
// Column-major storage (m[column * 4 + row]) so a matrix uploads to GL as it stands. The
// world is left-handed (y up, z forward, x right) and so is view space: the camera looks
// along +z. Projections map view depth [near, far] to clip depth [-1, 1].
#pragma once

#include "platform/core/Math.hpp"

namespace sc {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Mat4 Identity() { return {}; }
    constexpr float& At(int row, int col) { return m[col * 4 + row]; }
    constexpr float At(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& b) const;
    /// Transforms a point (w = 1, divided by the resulting w when it is not 1).
    Vec3 MultiplyPoint(Vec3 p) const;
    /// Transforms a point assuming an affine matrix (no projective part).
    Vec3 MultiplyPoint3x4(Vec3 p) const;
    /// Transforms a direction (w = 0): rotation and scale apply, translation does not.
    Vec3 MultiplyVector(Vec3 v) const;
    Vec3 Translation() const { return {m[12], m[13], m[14]}; }

    static Mat4 Translate(Vec3 t);
    static Mat4 Rotate(Quat q);
    static Mat4 Scale(Vec3 s);
    /// Translation * rotation * scale: the placement of an object in its parent.
    static Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);
    /// General inverse; identity when the matrix is singular.
    Mat4 Inverse() const;
    Mat4 Transposed() const;

    /// Left-handed perspective: vertical field of view in degrees, aspect = width / height.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
    /// Left-handed orthographic projection of a view volume of half height `halfHeight`.
    static Mat4 Orthographic(float halfHeight, float aspect, float nearClip, float farClip);
    /// Maps pixel rectangle [0, width] x [0, height] (origin bottom-left) to clip space.
    static Mat4 ScreenOrtho(float width, float height);
};

} // namespace sc
