// Ease curves of the tween service (see Ease.hpp). The in, out and in-out families follow the
// usual polynomial, sine, exponential, circular, back, elastic and bounce shapes.
#include "platform/tween/Ease.hpp"

#include <array>
#include <cmath>

namespace sc {

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPiF = 3.14159265358979323846f;
// Overshoot of the Back family, about 10 % past the target.
constexpr float kBack = 1.70158f;
// About 2.59. InOutBack halves the height of its curve, so the overshoot is raised to about 20 %
// beforehand and ends at the same 10 %.
constexpr float kBackInOut = kBack * 1.525f;
// Periods of the Elastic family: three wobbles over the curve.
constexpr float kElastic = 2.0f * kPiF / 3.0f;
constexpr float kElasticInOut = 2.0f * kPiF / 4.5f;
// 2^(-8): the part of the exponential attack that Flash rescales away so it ends at 1.
constexpr float kFlashTail = 1.0f / 256.0f;

// Four arcs of one parabola, each moved to its own centre. As n is d squared, the first reaches 1
// at t = 1/d, and the later ones meet at 1 too. Their low points of 0.75, 0.9375 and 0.984375 make
// each bounce a quarter as deep as the one before. For t = 0.5 the second arc gives 0.0156 + 0.75,
// about 0.766.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Raises t to the power p by repeated multiplication; p must be at least 1.
float InPow(float t, int p) {
    float r = t;
    for (int i = 1; i < p; ++i)
        r *= t;
    return r;
}
// The in curve turned half a turn about the middle: for p = 2, t = 0.5 gives 1 - 0.25 = 0.75.
float OutPow(float t, int p) {
    return 1.0f - InPow(1.0f - t, p);
}
// Both halves give 0.5 at t = 0.5, so there is no jump. For p = 2, t = 0.25 gives 0.125 and t =
// 0.75 gives 0.875.
float InOutPow(float t, int p) {
    if (t < 0.5f) return InPow(2.0f * t, p) * 0.5f;
    return 1.0f - InPow(2.0f - 2.0f * t, p) * 0.5f;
}

// Expects t strictly between 0 and 1, which EvaluateEase ensures. Outside that range the circular
// curves can take the root of a negative number.
float Interior(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine:
        return std::sin(t * kHalfPi);
    case Ease::InOutSine:
        return 0.5f * (1.0f - std::cos(kPiF * t));
    case Ease::InQuad:
        return InPow(t, 2);
    case Ease::OutQuad:
        return OutPow(t, 2);
    case Ease::InOutQuad:
        return InOutPow(t, 2);
    case Ease::InCubic:
        return InPow(t, 3);
    case Ease::OutCubic:
        return OutPow(t, 3);
    case Ease::InOutCubic:
        return InOutPow(t, 3);
    case Ease::InQuart:
        return InPow(t, 4);
    case Ease::OutQuart:
        return OutPow(t, 4);
    case Ease::InOutQuart:
        return InOutPow(t, 4);
    case Ease::InQuint:
        return InPow(t, 5);
    case Ease::OutQuint:
        return OutPow(t, 5);
    case Ease::InOutQuint:
        return InOutPow(t, 5);
    case Ease::InExpo:
        // Near t = 0 this is about 2^-10, or 0.001, so the curve starts with a tiny step up from
        // the pinned 0.
        return std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo:
        return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::exp2(20.0f * t - 10.0f) * 0.5f : 1.0f - std::exp2(10.0f - 20.0f * t) * 0.5f;
    case Ease::InCirc:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                        : 0.5f * (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f);
    case Ease::InBack:
        // Dips below zero first, to about -0.1 near t = 0.42. Results are not clamped, so callers
        // must accept values outside 0 to 1 from the Back and Elastic families.
        return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        float u = t - 1.0f;
        return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
        if (t < 0.5f) {
            float u = 2.0f * t;
            return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
        }
        float u = 2.0f * t - 2.0f;
        return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
    case Ease::InElastic:
        // The shift of 10.75 puts the sine at -1 when t = 1, so the curve arrives at 1 on a peak.
        return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElastic);
    case Ease::OutElastic:
        return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElastic) + 1.0f;
    case Ease::InOutElastic:
        // At t = 0.5 the sine is -1 in both halves, so each gives 0.5 and they join.
        if (t < 0.5f)
            return -0.5f * std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut);
        return 0.5f * std::exp2(10.0f - 20.0f * t) * std::sin((20.0f * t - 11.125f) * kElasticInOut) + 1.0f;
    case Ease::InBounce:
        return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                        : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
    case Ease::Flash:
        // Rises fast and then levels off: t = 0.125 already gives about 0.502. The division
        // stretches the end from 255/256 to 1.
        return (1.0f - std::exp2(-8.0f * t)) / (1.0f - kFlashTail);
    }
    // Reached only by a value that is no named case, which then runs as Linear.
    return t;
}

// Indexed by the enum's value, so the order must be that of Ease; a swap here would silently give
// curves each other's names.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce", "Flash",
};

} // namespace

float EvaluateEase(Ease ease, float t) {
    // The ends are pinned rather than computed: several curves (Expo, Elastic, Flash) only
    // approach their ends in float arithmetic, and a tween must land exactly.
    if (!(t > 0.0f)) return 0.0f; // also catches NaN
    // With this, Interior sees neither the ends nor infinity.
    if (t >= 1.0f) return 1.0f;
    return Interior(ease, t);
}

// A value past the table gives an empty view, not an error.
std::string_view EaseName(Ease ease) {
    auto i = static_cast<std::size_t>(ease);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

// The inverse of EaseName. The match is exact, letter case included: "inQuad" gives nullopt.
std::optional<Ease> EaseFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

} // namespace sc
