// Ease curves of the tween service: each maps normalised time t in [0, 1] to progress.
//
// Every curve gives exactly 0 at t <= 0 and exactly 1 at t >= 1, so a tween that samples
// its curve at an end lands on its start or target bit for bit. In between, the Back and
// Elastic families overshoot (progress below 0 or above 1) on purpose; the rest stay in [0, 1].
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sc {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    // A flash of light: an exponential attack that has three quarters of the change done in
    // the first quarter of the time, then settles softly onto the target without passing it:
    //     Flash(t) = (1 - 2^(-8 t)) / (1 - 2^(-8))
    // 0 at t = 0, 0.9412 at t = 0.5, exactly 1 at t = 1; rising all the way.
    Flash,
};

/// Number of curves in Ease (for tables and name look-ups).
inline constexpr int kEaseCount = static_cast<int>(Ease::Flash) + 1;

/// The ease a tween has until SetEase changes it.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Progress of `ease` at normalised time `t`; t is clamped to [0, 1].
float EvaluateEase(Ease ease, float t);

/// The curve's name as written in the enum ("InOutSine"); a static string.
std::string_view EaseName(Ease ease);

/// The curve named `name` (exact, case-sensitive), or nothing for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);

} // namespace sc
