// Camera component and screen size.
#include "platform/render/Camera.hpp"

#include "platform/render/SceneRenderer.hpp"

#include <algorithm>

namespace sc {

SC_REGISTER_COMPONENT(Camera)

namespace {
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
    gScreenWidth = std::max(1, width);
    gScreenHeight = std::max(1, height);
}

Camera* Camera::main() {
    RenderSystem* rs = RenderSystem::Find();
    if (!rs) return nullptr;
    for (Camera* c : rs->cameras)
        if (GameObject* g = c->OwnerOrNull(); g && g->CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::SetClipPlanes(float nearClip, float farClip) {
    nearClipPlane_ = nearClip;
    farClipPlane_ = farClip;
}

CameraParams Camera::Params() const {
    CameraParams p;
    if (GameObject* g = OwnerOrNull()) {
        p.position = g->transform().position();
        p.rotation = g->transform().rotation();
    }
    p.fieldOfView = fieldOfView_;
    p.nearClip = nearClipPlane_;
    p.farClip = farClipPlane_;
    p.orthographic = orthographic_;
    p.orthographicSize = orthographicSize_;
    return p;
}

Ray Camera::ScreenPointToRay(Vec3 screenPoint) const {
    return sc::ScreenPointToRay(Params(), Screen::size(), screenPoint);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return sc::WorldToScreenPoint(Params(), Screen::size(), world);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screenPoint) const {
    return sc::ScreenToWorldPoint(Params(), Screen::size(), screenPoint);
}

void Camera::OnEnableInternal() {
    SetParticipation(RenderSystem::Get().cameras, this, true);
}

void Camera::OnDisableInternal() {
    if (RenderSystem* rs = RenderSystem::Find()) SetParticipation(rs->cameras, this, false);
}

} // namespace sc
