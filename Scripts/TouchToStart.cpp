/*
 * Scales its object around the size recorded at Start until an unpaused press, then restores that
 * size, hides the object and raises `onTouch`. `touched_` is set first, so listeners asking
 * Waiting already get false.
 */
#include "Scripts/TouchToStart.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"

#include <cmath>

namespace sc {

void TouchToStart::Reflect(TypeBuilder<TouchToStart>& t) {
    t.Field("onTouch", &TouchToStart::onTouch)
        .Field("pulse", &TouchToStart::pulse)
        .Field("pulseRate", &TouchToStart::pulseRate)
        .Runtime("touched", &TouchToStart::touched_);
}

void TouchToStart::Start() {
    scale_ = transform().localScale();
}

void TouchToStart::Update() {
    if (touched_) return;
    // While the game is paused the hint waits with it.
    if (Time::timeScale() > 0 && Input::PointerPressed(0)) {
        touched_ = true;
        transform().SetLocalScale(scale_);
        sceneObject().SetActive(false);
        onTouch.Raise();
        return;
    }
    // With the defaults the scale swings between 0.94 and 1.06 of `scale_`.
    const float k = 1.0f + pulse * std::sin(Time::realTime() * pulseRate * 6.2831853f);
    transform().SetLocalScale(scale_ * k);
}

} // namespace sc
