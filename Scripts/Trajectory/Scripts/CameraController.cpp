/*
 * Update samples the pointer into `move` and `offset`; AfterUpdate turns the object from them in
 * the same frame.
 */
#include "Scripts/Trajectory/Scripts/CameraController.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"

namespace sc {

namespace {
constexpr int kSecondaryButton = 1;
}

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Field("pivot", &CameraController::pivot)
        .Field("sensitivity", &CameraController::sensitivity)
        .Field("autoRotate", &CameraController::autoRotate)
        .Runtime("move", &CameraController::move)
        .Runtime("offset", &CameraController::offset);
}

void CameraController::Update() {
    move = Input::PointerHeld(kSecondaryButton);
    offset = Input::Axis("Mouse X");
    // Replaces what was just read, so the pointer has no effect in this mode. With sensitivity 10,
    // a 0.02 s frame turns 0.2 degrees.
    if (autoRotate) {
        move = true;
        offset = 1;
    }
}

void CameraController::AfterUpdate() {
    if (!move) return;
    transform().RotateAbout(pivot->position(), Vec3::Up(), offset * sensitivity * Time::frameStep());
}

} // namespace sc
