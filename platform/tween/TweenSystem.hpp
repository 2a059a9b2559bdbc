// The engine-wide tween service as a frame-loop module: the running engine makes it on first
// use (Tweens()) and calls its per-frame update after the stepped routines, with the frame's
// scaled time. Only code that needs the module itself includes this; tweening code includes
// EngineTweens.hpp.
// Depends on platform/core/Runner.hpp and TweenService.hpp.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/tween/TweenService.hpp"

namespace sc {

/// Owns the engine's TweenService. Exceptions thrown by tween callbacks are logged as error
/// lines ("Error in a tween callback: ...") and the frame goes on with the next tween.
class TweenSystem final : public EngineSystem {
public:
    TweenSystem();
    void OnUpdate(float scaledDt) override;

    TweenService service;
};

} // namespace sc
