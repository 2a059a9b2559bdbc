// Ease curves: the value of every curve at its ends and middle, names, and Flash's shape.
#include "platform/tween/Ease.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

struct EaseCase {
    Ease ease;
    const char* name;
    float atHalf;
};

// Middles worked out by hand from each curve's formula.
constexpr EaseCase kCases[] = {
    {Ease::Linear, "Linear", 0.5f},
    {Ease::InSine, "InSine", 0.29289322f},
    {Ease::OutSine, "OutSine", 0.70710678f},
    {Ease::InOutSine, "InOutSine", 0.5f},
    {Ease::InQuad, "InQuad", 0.25f},
    {Ease::OutQuad, "OutQuad", 0.75f},
    {Ease::InOutQuad, "InOutQuad", 0.5f},
    {Ease::InCubic, "InCubic", 0.125f},
    {Ease::OutCubic, "OutCubic", 0.875f},
    {Ease::InOutCubic, "InOutCubic", 0.5f},
    {Ease::InQuart, "InQuart", 0.0625f},
    {Ease::OutQuart, "OutQuart", 0.9375f},
    {Ease::InOutQuart, "InOutQuart", 0.5f},
    {Ease::InQuint, "InQuint", 0.03125f},
    {Ease::OutQuint, "OutQuint", 0.96875f},
    {Ease::InOutQuint, "InOutQuint", 0.5f},
    {Ease::InExpo, "InExpo", 0.03125f},
    {Ease::OutExpo, "OutExpo", 0.96875f},
    {Ease::InOutExpo, "InOutExpo", 0.5f},
    {Ease::InCirc, "InCirc", 0.13397460f},
    {Ease::OutCirc, "OutCirc", 0.86602540f},
    {Ease::InOutCirc, "InOutCirc", 0.5f},
    {Ease::InBack, "InBack", -0.0876975f},
    {Ease::OutBack, "OutBack", 1.0876975f},
    {Ease::InOutBack, "InOutBack", 0.5f},
    {Ease::InElastic, "InElastic", -0.015625f},
    {Ease::OutElastic, "OutElastic", 1.015625f},
    {Ease::InOutElastic, "InOutElastic", 0.5f},
    {Ease::InBounce, "InBounce", 0.234375f},
    {Ease::OutBounce, "OutBounce", 0.765625f},
    {Ease::InOutBounce, "InOutBounce", 0.5f},
    {Ease::Flash, "Flash", 16.0f / 17.0f},
};

TEST(Ease, EveryCurveAtZeroHalfAndOne) {
    static_assert(std::size(kCases) == kEaseCount, "one row per curve");
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EvaluateEase(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.atHalf, 2e-6f);
        EXPECT_EQ(EvaluateEase(c.ease, 1.0f), 1.0f);
        // Outside [0, 1] time is clamped, so a late sample still lands on the end.
        EXPECT_EQ(EvaluateEase(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(c.ease, 1.5f), 1.0f);
    }
}

TEST(Ease, NamesRoundTrip) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaseName(c.ease), c.name);
        EXPECT_EQ(EaseFromName(c.name), c.ease);
    }
    EXPECT_FALSE(EaseFromName("inoutsine").has_value());
    EXPECT_FALSE(EaseFromName("").has_value());
}

TEST(Ease, DefaultIsOutQuad) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

// Flash is our own curve: fast attack, then a settle that never passes the target.
TEST(Ease, FlashRisesQuicklyAndNeverOvershoots) {
    EXPECT_GT(EvaluateEase(Ease::Flash, 0.25f), 0.75f);
    float last = 0.0f;
    for (int i = 1; i <= 1000; ++i) {
        float v = EvaluateEase(Ease::Flash, i / 1000.0f);
        ASSERT_GE(v, last) << "at " << i;
        ASSERT_LE(v, 1.0f) << "at " << i;
        last = v;
    }
    // No jump onto the pinned end: the last interior sample is already within 0.01 %.
    EXPECT_NEAR(EvaluateEase(Ease::Flash, 0.999f), 1.0f, 1e-4f);
}

} // namespace
} // namespace sc
