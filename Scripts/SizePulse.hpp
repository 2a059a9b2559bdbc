// The player's size pulse as a value of its own, so that the game (Player) and the throw
// preview (PreviewThrow) run the same pulse, bit for bit: a grow towards 1.2 times the rest
// scale over 0.25 s, then a settle to the rest scale over 0.25 s, both on the Flash curve.
//
// It runs on the physics clock, one Step per fixed step, because it changes the size of the
// cube's collider: stepped once per drawn frame it would give the cube another size at each step
// at another frame rate, and no preview could follow it at 30, 60 and 120 frames a second.
#pragma once

#include "platform/core/Math.hpp"

namespace sc {

class SizePulse {
public:
    /// Seconds of each half: the grow, then the settle.
    static constexpr float kHalf = 0.25f;

    /// A pulse from `from` (the pivot's scale when it starts) to `rest` × 1.2, then to `rest`.
    void Start(Vec3 from, Vec3 rest);
    /// Advances one fixed step of `dt` seconds and returns the pivot's scale after it; the
    /// step that reaches the end returns `rest` exactly and ends the pulse.
    Vec3 Step(float dt);
    /// From Start until the step that reaches its end.
    bool running() const { return running_; }
    /// Seconds since the start.
    float elapsed() const { return elapsed_; }
    Vec3 rest() const { return rest_; }

private:
    bool running_ = false;
    float elapsed_ = 0;
    Vec3 from_{}, peak_{}, rest_{};
};

} // namespace sc
