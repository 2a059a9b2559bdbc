// Camera component and screen size.
#include "platform/render/Camera.hpp"

#include "platform/render/SceneRenderer.hpp"

#include <algorithm>

namespace sc {

namespace {
// Screen::size() reads both at each conversion, so a resize reaches every camera at its next call.
int gScreenWidth = 1080;
int gScreenHeight = 1920;
} // namespace

int Screen::width() {
    return gScreenWidth;
}
int Screen::height() {
    return gScreenHeight;
}
void Screen::SetSize(int width, int height) {
    // SetSize(0, 600) stores 1 x 600, so a width-to-height ratio never divides by zero.
    gScreenWidth = std::max(1, width);
    gScreenHeight = std::max(1, height);
}

Camera* Camera::Primary() {
    RenderSystem* rs = RenderSystem::Find();
    if (!rs) return nullptr;
    // The first flagged camera in list order wins; the flag is read on each call, so SetPrimary
    // needs no re-registration.
    for (Camera* c : rs->cameras)
        if (c->primary_) return c;
    return nullptr;
}

void Camera::SetClipPlanes(float nearClip, float farClip) {
    near_ = nearClip;
    far_ = farClip;
}

CameraParams Camera::Params() const {
    CameraParams p;
    // Without an owner the pose keeps the defaults of CameraParams; the lens is still filled in.
    if (SceneObject* g = OwnerOrNull()) {
        p.position = g->transform().position();
        p.rotation = g->transform().rotation();
    }
    p.fieldOfView = fieldOfView_;
    p.nearClip = near_;
    p.farClip = far_;
    p.orthographic = orthographic_;
    p.halfHeight = halfHeight_;
    p.viewportMin = viewportMin_;
    p.viewportMax = viewportMax_;
    return p;
}

Ray Camera::ScreenRay(Vec3 screenPoint) const {
    // The sc:: is needed: inside the class, the member ScreenRay hides the free function.
    return sc::ScreenRay(Params(), Screen::size(), screenPoint);
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
    return sc::WorldToScreen(Params(), Screen::size(), world);
}

Vec3 Camera::ScreenToWorld(Vec3 screenPoint) const {
    return sc::ScreenToWorld(Params(), Screen::size(), screenPoint);
}

void Camera::OnEnabledInternal() {
    // Cameras join whether flagged or not, hence the test in Primary().
    SetParticipation(RenderSystem::Of(runner()).cameras, this, true);
}

void Camera::OnDisabledInternal() {
    // With no render system there is no list to leave.
    if (RenderSystem* rs = RenderSystem::FindIn(FindRunner())) SetParticipation(rs->cameras, this, false);
}

} // namespace sc
