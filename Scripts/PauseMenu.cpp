/*
 * Switches the time scale, panel and button together, with one flag making repeated calls
 * harmless.
 */
#include "Scripts/PauseMenu.hpp"

#include "Scripts/FailBanner.hpp"
#include "platform/core/Runner.hpp"

namespace sc {

void PauseMenu::Reflect(TypeBuilder<PauseMenu>& t) {
    t.Field("panel", &PauseMenu::panel)
        .Field("button", &PauseMenu::button)
        .Runtime("paused", &PauseMenu::paused_);
    t.Method("Pause", &PauseMenu::Pause).Method("Resume", &PauseMenu::Resume);
}

void PauseMenu::Pause() {
    if (paused_ || Time::timeScale() <= 0) return;
    if (const auto* banner = Runner::Current().FindFirstActive<FailBanner>(); banner && banner->Showing())
        return;
    paused_ = true;
    // Read before the zero is written; the first guard lets only a running scale get here.
    scaleBefore_ = Time::timeScale();
    Time::SetTimeScale(0);
    panel->SetActive(true);
    if (SceneObject* b = button.Get()) b->SetActive(false);
}

void PauseMenu::Resume() {
    // Without this, a stray Resume would restart time that something else had stopped.
    if (!paused_) return;
    paused_ = false;
    Time::SetTimeScale(scaleBefore_);
    panel->SetActive(false);
    if (SceneObject* b = button.Get()) b->SetActive(true);
}

} // namespace sc
