// Camera math shared by the renderer, the camera component and input code: view and
// projection matrices, rays through screen points, and conversions between world points
// and screen points.
//
// Screen points are pixels with the origin at the bottom-left and y up; their z is the
// distance from the camera along its forward axis, in world units. The camera looks
// along its own +z; the field of view is vertical, in degrees.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/render/Mat4.hpp"

namespace sc {

/// Everything the renderer needs to know about a camera.
struct CameraParams {
    Vec3 position;
    Quat rotation;
    float fieldOfView = 60.0f; ///< Vertical, degrees, in (0, 180).
    float nearClip = 0.3f;     ///< World units, > 0.
    float farClip = 1000.0f;   ///< World units, > nearClip.
    bool orthographic = false;
    float halfHeight = 5.0f; ///< Half of the view height in world units (orthographic only).
    /// The part of the screen the camera draws into, as fractions of the screen (origin
    /// bottom-left): a HUD band can keep the scene out of its strip this way.
    Vec2 viewportMin{0, 0};
    Vec2 viewportMax{1, 1};
};

/// Pixel rectangle of the camera's viewport on a screen of `screenSize` pixels; never empty.
struct ViewportPixels {
    Vec2 min, size;
};
ViewportPixels ViewportOf(const CameraParams& camera, Vec2 screenSize);

struct Ray {
    Vec3 origin;
    Vec3 direction; ///< Unit length.
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// World-to-view matrix of the camera (inverse of its rigid placement).
Mat4 ViewMatrix(const CameraParams& camera);
/// View-to-clip matrix for a viewport of aspect `width / height`.
Mat4 ProjectionMatrix(const CameraParams& camera, float aspect);

/// Ray from the near plane through screen pixel (x, y) of a screen of `screenSize` pixels.
/// The z of `screenPoint` is ignored. The origin lies on the near plane. These conversions
/// honour the camera's viewport: its edges are the edges of the view.
Ray ScreenRay(const CameraParams& camera, Vec2 screenSize, Vec3 screenPoint);
/// Screen pixel of a world point; z of the result is its depth along the camera's forward axis.
Vec3 WorldToScreen(const CameraParams& camera, Vec2 screenSize, Vec3 worldPoint);
/// World point at screen pixel (x, y) and depth z in front of the camera.
Vec3 ScreenToWorld(const CameraParams& camera, Vec2 screenSize, Vec3 screenPoint);

} // namespace sc
