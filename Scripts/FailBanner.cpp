/*
 * Show sets the pop up once and Update plays it out frame by frame; the two share showing_ and
 * shownFor_, and Update goes idle once popTime is reached.
 */
#include "Scripts/FailBanner.hpp"

#include "platform/core/Runner.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

void FailBanner::Reflect(TypeBuilder<FailBanner>& t) {
    t.Field("panel", &FailBanner::panel)
        .Field("caption", &FailBanner::caption)
        .Field("hideWhileShown", &FailBanner::hideWhileShown)
        .Field("popTime", &FailBanner::popTime)
        .Runtime("showing", &FailBanner::showing_);
}

void FailBanner::Show(const std::string& what) {
    caption->SetText(what);
    if (showing_) return;
    showing_ = true;
    shownFor_ = 0;
    for (auto& g : hideWhileShown)
        if (SceneObject* o = g.Get()) o->SetActive(false);
    // Scaled to nothing before it is switched on, so that it does not flash at full size.
    panel->transform().SetLocalScale({0, 0, 0});
    panel->SetActive(true);
}

void FailBanner::Update() {
    if (!showing_ || shownFor_ >= popTime) return;
    // Capped at popTime, so the last step gives t = 1.
    shownFor_ = std::min(popTime, shownFor_ + Time::realFrameStep());
    // Out past its size and back: a pop, not a slide.
    const float t = popTime > 0 ? shownFor_ / popTime : 1.0f;
    const float over = 1.70158f;
    const float u = t - 1.0f;
    // t = 0 gives 0, t = 0.5 about 1.09, t = 1 gives 1.
    const float s = 1.0f + (over + 1.0f) * u * u * u + over * u * u;
    panel->transform().SetLocalScale({s, s, 1});
}

} // namespace sc
