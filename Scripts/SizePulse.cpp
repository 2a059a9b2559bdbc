/*
 * Start stores the three scales and rewinds the clock; Step then blends between them by elapsed
 * time.
 */
#include "Scripts/SizePulse.hpp"

#include "platform/tween/Ease.hpp"

namespace sc {

void SizePulse::Start(Vec3 from, Vec3 rest) {
    running_ = true;
    elapsed_ = 0;
    from_ = from;
    rest_ = rest;
    peak_ = rest * 1.2f;
}

Vec3 SizePulse::Step(float dt) {
    if (!running_) return rest_;
    elapsed_ += dt;
    // With dt 0.02, step 13 reaches 0.26 s and falls through to the settle, 0.04 of its way along.
    if (elapsed_ < kHalf) return from_ + (peak_ - from_) * EvaluateEase(Ease::Flash, elapsed_ / kHalf);
    if (elapsed_ < 2 * kHalf)
        return peak_ + (rest_ - peak_) * EvaluateEase(Ease::Flash, (elapsed_ - kHalf) / kHalf);
    running_ = false;
    return rest_;
}

} // namespace sc
