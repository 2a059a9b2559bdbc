// The HUD's pause: its button stops game time and shows the pause panel (the field stays in
// view under it, the band's restart button too); the panel's resume button starts time again
// at the scale it had. Nothing pauses while time already stands still (a finished level's
// panel) or while an attempt is ending (the fail banner shows).
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class PauseMenu : public Behaviour {
    SC_COMPONENT(PauseMenu, Behaviour)
public:
    static void Reflect(TypeBuilder<PauseMenu>& t);

    /// Shown while paused; inactive until then.
    Ref<SceneObject> panel;
    /// The pause button, which steps aside while the panel shows.
    Ref<SceneObject> button;

    void Pause();
    void Resume();
    bool Paused() const { return paused_; }

private:
    bool paused_ = false;
    float scaleBefore_ = 1;
};

} // namespace sc
