// Camera math: view, projection and screen-space conversions.
//
// The conversions are written directly from the camera's frustum rather than by inverting
// the projection matrix, so they stay exact at any depth and never divide by a w of zero.
#include "platform/render/CameraMath.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

namespace {

float Aspect(const ViewportPixels& v) {
    return v.size.x / v.size.y;
}

// Half extents of the view at depth `depth` (perspective) or at any depth (orthographic).
Vec2 HalfExtents(const CameraParams& camera, float aspect, float depth) {
    float halfH =
        camera.orthographic ? camera.halfHeight : depth * std::tan(camera.fieldOfView * kDeg2Rad * 0.5f);
    return {halfH * aspect, halfH};
}

Vec2 ScreenToNdc(const ViewportPixels& v, Vec3 p) {
    return {(p.x - v.min.x) / v.size.x * 2.0f - 1.0f, (p.y - v.min.y) / v.size.y * 2.0f - 1.0f};
}

} // namespace

ViewportPixels ViewportOf(const CameraParams& camera, Vec2 screenSize) {
    Vec2 screen{screenSize.x > 0 ? screenSize.x : 1.0f, screenSize.y > 0 ? screenSize.y : 1.0f};
    Vec2 lo{std::clamp(camera.viewportMin.x, 0.0f, 1.0f), std::clamp(camera.viewportMin.y, 0.0f, 1.0f)};
    Vec2 hi{std::clamp(camera.viewportMax.x, 0.0f, 1.0f), std::clamp(camera.viewportMax.y, 0.0f, 1.0f)};
    ViewportPixels v;
    v.min = {lo.x * screen.x, lo.y * screen.y};
    // A viewport set back to front or to nothing still draws one pixel, never divides by zero.
    v.size = {std::max((hi.x - lo.x) * screen.x, 1.0f), std::max((hi.y - lo.y) * screen.y, 1.0f)};
    return v;
}

Mat4 ViewMatrix(const CameraParams& camera) {
    Mat4 r = Mat4::Rotate(camera.rotation.Conjugate());
    Vec3 t = r.MultiplyVector(-camera.position);
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Mat4 ProjectionMatrix(const CameraParams& camera, float aspect) {
    if (camera.orthographic)
        return Mat4::Orthographic(camera.halfHeight, aspect, camera.nearClip, camera.farClip);
    return Mat4::Perspective(camera.fieldOfView, aspect, camera.nearClip, camera.farClip);
}

Vec3 ScreenToWorld(const CameraParams& camera, Vec2 screenSize, Vec3 screenPoint) {
    ViewportPixels v = ViewportOf(camera, screenSize);
    Vec2 ndc = ScreenToNdc(v, screenPoint);
    Vec2 half = HalfExtents(camera, Aspect(v), screenPoint.z);
    Vec3 local{ndc.x * half.x, ndc.y * half.y, screenPoint.z};
    return camera.position + camera.rotation * local;
}

Vec3 WorldToScreen(const CameraParams& camera, Vec2 screenSize, Vec3 worldPoint) {
    Vec3 local = camera.rotation.Conjugate() * (worldPoint - camera.position);
    float depth = local.z;
    // A point in the camera's own plane has no screen position; a tiny depth keeps the
    // result finite (far off screen) instead of dividing by zero.
    float d = std::fabs(depth) < 1e-20f ? (depth < 0 ? -1e-20f : 1e-20f) : depth;
    ViewportPixels v = ViewportOf(camera, screenSize);
    Vec2 half = HalfExtents(camera, Aspect(v), camera.orthographic ? 1.0f : d);
    float nx = local.x / half.x;
    float ny = local.y / half.y;
    return {v.min.x + (nx + 1.0f) * 0.5f * v.size.x, v.min.y + (ny + 1.0f) * 0.5f * v.size.y, depth};
}

Ray ScreenRay(const CameraParams& camera, Vec2 screenSize, Vec3 screenPoint) {
    Vec3 onNear = ScreenToWorld(camera, screenSize, {screenPoint.x, screenPoint.y, camera.nearClip});
    Vec3 dir =
        camera.orthographic ? camera.rotation * Vec3::Forward() : (onNear - camera.position).Normalized();
    return {onNear, dir};
}

} // namespace sc
