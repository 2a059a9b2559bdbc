/*
 * Pop fixes a start point and colour, sets the age to zero and draws the first frame. Update then
 * ages the pop and redraws it through Place until the age reaches the duration, which hides the
 * label. The age alone tells whether a pop runs, so a new Pop restarts it.
 */
#include "Scripts/NumberPop.hpp"

#include "platform/core/Runner.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Canvas.hpp"

#include <algorithm>
#include <string>

namespace sc {

void NumberPop::Reflect(TypeBuilder<NumberPop>& t) {
    t.Field("label", &NumberPop::label)
        .Field("duration", &NumberPop::duration)
        .Field("rise", &NumberPop::rise)
        .Field("lift", &NumberPop::lift);
    t.Runtime("age", &NumberPop::age_);
}

void NumberPop::Start() {
    // A Pop made before Start keeps its label showing.
    if (!Popping()) label->sceneObject().SetActive(false);
}

void NumberPop::Pop(int number, Rgba color, Vec3 at) {
    const Camera* camera = Camera::Primary();
    const Canvas* canvas = label->sceneObject().GetAbove<Canvas>();
    if (!camera || !canvas) return;
    const Vec3 px = camera->WorldToScreen(at);
    if (px.z <= 0) return; // behind the camera: nothing to pop over
    // Pixels become canvas units: at a factor of 2, pixel 300 is unit 150. The lift is already in
    // those units.
    const float k = canvas->ScaleFactor(Screen::size());
    from_ = {px.x / k, px.y / k + lift};
    color_ = {color.r, color.g, color.b, 1};
    age_ = 0;
    label->SetText(std::to_string(number));
    label->sceneObject().SetActive(true);
    Place();
}

void NumberPop::Update() {
    if (!Popping()) return;
    age_ += Time::frameStep();
    if (!Popping()) {
        label->sceneObject().SetActive(false);
        return;
    }
    Place();
}

void NumberPop::Place() {
    const float t = duration > 0 ? std::min(1.0f, age_ / duration) : 1.0f;
    // Springs past its size in the first quarter, then settles; fades over the last third.
    const float grow = std::min(1.0f, t / 0.25f);
    const float u = grow - 1.0f;
    // Scale runs from 0.3 at u = -1 through about 1.07 near u = -0.42 to 1 at u = 0.
    const float scale = 0.3f + 0.7f * (1.0f + 2.70158f * u * u * u + 1.70158f * u * u);
    const float fade = t < 0.66f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.66f) / 0.34f);
    Transform& tr = label->transform();
    tr.SetLocalPosition({from_.x, from_.y + rise * t, 0});
    tr.SetLocalScale({scale, scale, 1});
    label->SetColor({color_.r, color_.g, color_.b, fade});
    // Alpha is set afresh from the fade, not multiplied into the old one, so fading never builds
    // up across frames or pops.
    const Rgba rim = label->outlineColor();
    label->SetOutline({rim.r, rim.g, rim.b, 0.9f * fade}, label->outlineWidth());
}

} // namespace sc
