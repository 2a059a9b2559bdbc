// Cameras and the screen. The main camera is the first enabled camera tagged
// "MainCamera", in the order the cameras were enabled. Screen conversions use the screen
// size that the app sets (window drawable pixels; 1080 x 1920 in headless runs).
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/CameraMath.hpp"

namespace sc {

/// Size of the screen in pixels.
class Screen {
public:
    static int width();
    static int height();
    static Vec2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }
    /// Both at least 1; set by the app on start and on every resize.
    static void SetSize(int width, int height);
};

class Camera final : public Component {
    SC_COMPONENT(Camera, Component)
public:
    static void Reflect(TypeBuilder<Camera>& t) {
        t.Field("fieldOfView", &Camera::fieldOfView_)
            .Field("nearClipPlane", &Camera::nearClipPlane_)
            .Field("farClipPlane", &Camera::farClipPlane_)
            .Field("orthographic", &Camera::orthographic_)
            .Field("orthographicSize", &Camera::orthographicSize_)
            .Field("backgroundColor", &Camera::backgroundColor_)
            .Field("viewportMin", &Camera::viewportMin_)
            .Field("viewportMax", &Camera::viewportMax_);
    }

    /// The first enabled camera tagged "MainCamera", or null.
    static Camera* Main();

    /// Vertical field of view in degrees.
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float nearClipPlane() const { return nearClipPlane_; }
    float farClipPlane() const { return farClipPlane_; }
    void SetClipPlanes(float nearClip, float farClip);
    /// False: perspective projection.
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool on) { orthographic_ = on; }
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float halfHeight) { orthographicSize_ = halfHeight; }
    Rgba backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Rgba c) { backgroundColor_ = c; }
    /// The part of the screen drawn into, fractions of the screen from the bottom-left (the
    /// whole screen by default). Screen rays and conversions follow it.
    Vec2 viewportMin() const { return viewportMin_; }
    Vec2 viewportMax() const { return viewportMax_; }
    void SetViewport(Vec2 min, Vec2 max) {
        viewportMin_ = min;
        viewportMax_ = max;
    }

    /// This camera's placement and lens.
    CameraParams Params() const;
    /// Ray from the near plane through screen pixel (x, y); z is ignored.
    Ray ScreenRay(Vec3 screenPoint) const;
    Ray ScreenRay(Vec2 screenPoint) const { return ScreenRay(Vec3{screenPoint.x, screenPoint.y, 0}); }
    /// Pixel of a world point; z is the depth in front of the camera.
    Vec3 WorldToScreen(Vec3 world) const;
    /// World point at pixel (x, y), z units in front of the camera.
    Vec3 ScreenToWorld(Vec3 screenPoint) const;

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;

private:
    float fieldOfView_ = 60.0f;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    Rgba backgroundColor_{0.55f, 0.75f, 0.95f, 1};
    Vec2 viewportMin_{0, 0};
    Vec2 viewportMax_{1, 1};
};

} // namespace sc
