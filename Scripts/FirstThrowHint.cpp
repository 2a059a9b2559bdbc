/*
 * Plays a looping drag over the cube until a throw is counted. Start fills in unset references;
 * Update then goes through a chain of early exits (throw made, pointer down or time stopped,
 * opening wait) before it places the hand from clock_, the loop's own time.
 */
#include "Scripts/FirstThrowHint.hpp"

#include "Scripts/Movements.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

void FirstThrowHint::Reflect(TypeBuilder<FirstThrowHint>& t) {
    t.Field("_aim", &FirstThrowHint::_aim)
        .Field("cube", &FirstThrowHint::cube)
        .Field("hand", &FirstThrowHint::hand)
        .Field("caption", &FirstThrowHint::caption)
        .Field("period", &FirstThrowHint::period)
        .Field("pull", &FirstThrowHint::pull)
        .Field("delay", &FirstThrowHint::delay)
        .Runtime("done", &FirstThrowHint::done_);
}

void FirstThrowHint::Start() {
    if (!_aim) _aim = Runner::Current().FindFirstActive<Movements>();
    // Needs _aim resolved above: the cube is reached through the controller's _player.
    if (!cube)
        if (Movements* aim = _aim.Get())
            if (Player* p = aim->_player.Get()) cube = &p->transform();
}

void FirstThrowHint::Show(bool on) {
    if (hand->activeFlag() != on) hand->SetActive(on);
    if (SceneObject* c = caption.Get(); c && c->activeFlag() != on) c->SetActive(on);
}

void FirstThrowHint::Update() {
    if (done_) return;
    const Movements& aim = *_aim;
    if (aim.throws > 0) {
        done_ = true;
        Show(false);
        return;
    }
    // The finger is down: the aim itself shows what happens.
    if (Input::PointerHeld(0) || Time::timeScale() <= 0) {
        Show(false);
        // The next showing starts with the press again; waited_ is kept, so the opening delay is
        // not served twice.
        clock_ = 0;
        return;
    }
    if (waited_ < delay) {
        waited_ += Time::realFrameStep();
        return;
    }
    const Camera* camera = Camera::Primary();
    const Canvas* canvas = hand->GetAbove<Canvas>();
    const Transform* at = cube.Get();
    if (!camera || !canvas || !at) return;
    const Vec3 px = camera->WorldToScreen(at->position());
    if (px.z <= 0) return;
    Show(true);
    clock_ += Time::realFrameStep();
    // Press (a short rest on the cube), pull back down the screen, hold, let go.
    const float t = std::fmod(clock_, period) / period;
    // With period 1.6 the hand rests for 0.24 s, pulls until 1.04 s, then holds; t = 0.4 gives
    // drag 0.5, eased 0.5, and so 100 of the 200 units of pull.
    const float drag = t < 0.15f ? 0.0f : t < 0.65f ? (t - 0.15f) / 0.5f : 1.0f;
    const float eased = drag * drag * (3.0f - 2.0f * drag);
    const float k = canvas->ScaleFactor(Screen::size());
    // Dividing by k turns screen pixels into canvas units, the units of pull and of the fixed
    // offsets.
    hand->transform().SetLocalPosition({px.x / k + 40, px.y / k - 60 - pull * eased, 0});
    const float press = t < 0.85f ? 0.9f : 1.0f; // lifted again as it lets go
    hand->transform().SetLocalScale({press, press, 1});
}

} // namespace sc
