// Cameras and the screen. The primary camera (the one behaviours aim and cast rays through) is
// chosen by a flag on the camera: of the enabled cameras whose `primary` flag is set, the one
// enabled first. Screen conversions use the screen size that the app sets (window drawable
// pixels; 1080 x 1920 in headless runs).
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
        t.Field("primary", &Camera::primary_)
            .Field("fieldOfView", &Camera::fieldOfView_)
            .Field("near", &Camera::near_)
            .Field("far", &Camera::far_)
            .Field("orthographic", &Camera::orthographic_)
            .Field("halfHeight", &Camera::halfHeight_)
            .Field("backgroundColor", &Camera::backgroundColor_)
            .Field("viewportMin", &Camera::viewportMin_)
            .Field("viewportMax", &Camera::viewportMax_);
    }

    /// Of the enabled cameras with the primary flag, the one enabled first (a camera enabled
    /// again goes behind those enabled meanwhile); null when no enabled camera has the flag.
    /// Several flagged cameras are not an error: the rule picks one. The renderer draws the
    /// primary camera's view, or the first enabled camera's when there is none.
    static Camera* Primary();

    /// Whether this camera may be the primary one (default off: a scene marks its camera).
    bool primary() const { return primary_; }
    void SetPrimary(bool on) { primary_ = on; }

    /// Vertical field of view in degrees.
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float near() const { return near_; }
    float far() const { return far_; }
    void SetClipPlanes(float nearClip, float farClip);
    /// False: perspective projection.
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool on) { orthographic_ = on; }
    float halfHeight() const { return halfHeight_; }
    void SetHalfHeight(float halfHeight) { halfHeight_ = halfHeight; }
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
    bool primary_ = false;
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    bool orthographic_ = false;
    float halfHeight_ = 5.0f;
    Rgba backgroundColor_{0.55f, 0.75f, 0.95f, 1};
    Vec2 viewportMin_{0, 0};
    Vec2 viewportMax_{1, 1};
};

} // namespace sc
