// The math and random helpers against their formulas: masks, the weighted choice (checked
// draw by draw against the shared generator), percentages, circles and curves, turns on the
// horizontal plane, and the weighted coin.
#include "Scripts/Utilites/MathUtils.hpp"
#include "Scripts/Utilites/RandomExtended.hpp"

#include "platform/core/Random.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace sc {
namespace {

// An absolute tolerance per component, which suits the small coordinates used here. Checks on
// angles in degrees pass a wider one of their own.
constexpr float kTol = 1e-5f;

void ExpectNear(Vec3 got, Vec3 want, float tol = kTol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Builds the trace label for a list of chances: an empty list gives "()". std::to_string prints
// six decimals, so the smallest float shows up as 0.000000.
std::string Show(const std::vector<float>& v) {
    std::string s = "(";
    for (float f : v)
        s += std::to_string(f) + " ";
    return s + ")";
}

// The rows tell a bit pattern from a layer number. Mask 5 has bits 4 and 1, so layer 4 matches and
// layer 2 does not. Read as a number, layer 2 would mean bit 4 and match. Layer 0 has no bits, so
// it is not contained in mask 0.
TEST(MathUtils, MaskContainsLayerReadsTheLayerAsABitPattern) {
    struct Case {
        int mask, layer;
        bool want;
    };
    const Case cases[] = {{5, 4, true}, {5, 2, false}, {5, 1, true}, {0, 0, false}, {-1, 1 << 30, true}};
    for (const Case& c : cases)
        EXPECT_EQ(MathUtils::MaskContainsLayer(c.mask, c.layer), c.want) << c.mask << " & " << c.layer;
}

// The index a draw `r` picks, read straight off the cumulative bounds: the first index whose
// [lower, upper) holds r, skipping zero chances (valid for non-negative chances).
int Expected(const std::vector<float>& chances, float r) {
    // For (1, 0, 3) the bounds run [0, 1), [1, 1) and [1, 4), so a draw of 2.5 gives index 2 and a
    // draw of 4 gives -1. The sums are built left to right from 0, just as the test adds up its
    // total, so the last upper bound equals that total exactly, rounding included.
    float lower = 0;
    for (std::size_t i = 0; i < chances.size(); ++i) {
        float upper = lower + chances[i];
        if (chances[i] != 0 && lower <= r && r < upper) return static_cast<int>(i);
        lower = upper;
    }
    return -1;
}

// Seeds the shared generator, takes the reference draw, seeds it again and lets the helper draw.
// The helper must agree with Expected for that very draw, so the check is exact and not
// statistical.
TEST(MathUtils, RandomIndexFromChancesFollowsItsOneDraw) {
    // No float lies between 0 and this value, so a draw from its range is either 0, which picks
    // index 0, or the total itself, which picks nothing. That makes the rare upper edge easy to
    // reach.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Besides empty and all-zero lists there is (0, 2), whose leading zero chance must be passed
    // over even when the draw is 0.
    const std::vector<std::vector<float>> lists = {
        {}, {0, 0, 0}, {1, 0, 3}, {0.2f, 0.3f, 0.5f}, {0, 2}, {tiny},
    };
    Runner runner;
    for (const auto& chances : lists) {
        SCOPED_TRACE(Show(chances));
        float total = 0;
        for (float c : chances)
            total += c;
        std::vector<int> seen(chances.size() + 1, 0); // [i + 1]: index i; [0]: -1
        bool drewTheTotal = false;
        for (std::uint64_t seed = 0; seed < 400; ++seed) {
            // The same seed twice: once for the draw the helper must make, once for the helper.
            Random::Seed(seed);
            const float r = Random::Range(0.0f, total);
            // The value that follows the reference draw. After the second seeding the helper takes
            // the first draw, so the next one must equal this; a helper that drew twice, or not at
            // all, would leave the generator elsewhere.
            const float next = Random::Range(0.0f, 1.0f);
            Random::Seed(seed);
            const int got = MathUtils::GetRandomIndexFromListOfChances(chances);
            ASSERT_EQ(got, Expected(chances, r)) << "draw " << r << ", seed " << seed;
            EXPECT_EQ(Random::Range(0.0f, 1.0f), next) << "one draw per call, even for an empty list";
            // The addition comes before the cast because got may be -1, which would wrap to a huge
            // index. The ASSERT above has already tied got to a valid index or -1.
            ++seen[static_cast<std::size_t>(got + 1)];
            if (r == total && total > 0) {
                drewTheTotal = true;
                EXPECT_EQ(got, -1) << "a draw equal to the total lies in no bound";
            }
        }
        if (chances.empty() || total == 0) {
            EXPECT_EQ(seen[0], 400) << "nothing to choose: always -1";
        }
        if (chances == std::vector<float>{1, 0, 3}) {
            EXPECT_EQ(seen[2], 0) << "a zero chance is never chosen";
            // Index 0 has 1 chance in 4, so about 100 of the 400 draws, and index 2 about 300. The
            // limits of 50 and 250 lie more than five standard deviations away, and the seeds are
            // fixed, so the counts are the same on each run.
            EXPECT_GT(seen[1], 50);
            EXPECT_GT(seen[3], 250);
        }
        // A one-entry list of the smallest float: about half the draws round up to the total.
        if (chances.size() == 1 && chances[0] == tiny) {
            EXPECT_TRUE(drewTheTotal);
        }
    }
}

TEST(MathUtils, TheLastMatchingIndexWins) {
    // A negative chance makes the bounds overlap: (2, -1, 1) holds [0, 2) for index 0 and
    // [1, 2) for index 2, and the loop goes on past the first match.
    Runner runner;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        Random::Seed(seed);
        // The upper limit is the sum of the chances, 2 - 1 + 1 = 2, so this repeats the helper's
        // own draw.
        const float r = Random::Range(0.0f, 2.0f);
        Random::Seed(seed);
        // Expected() cannot be used here, since it returns the first match: a draw of 1.5 lies in
        // the bounds of both index 0 and index 2, and index 2 is wanted.
        EXPECT_EQ(MathUtils::GetRandomIndexFromListOfChances({2, -1, 1}), r < 1 ? 0 : r < 2 ? 2 : -1) << r;
    }
}

TEST(MathUtils, ScalarHelpers) {
    struct Case {
        const char* name;
        float got, want;
    };
    // Percentage inside is (3 - 2) / (6 - 2) = 0.25, and with reversed bounds (2.5 - 10) / (0 -
    // 10) = 0.75. Interpolate at 1.5 is 2 + 2 * 1.5 = 5. SignedTo360 turns -90 into 270 but leaves
    // 400 as it is, so it does not wrap values above 360.
    const Case cases[] = {
        {"Percentage equal bounds", MathUtils::Percentage(2, 2, 7), 0},
        {"Percentage equal bounds, value on them", MathUtils::Percentage(2, 2, 2), 0},
        {"Percentage above", MathUtils::Percentage(0, 10, 15), 1},
        {"Percentage below", MathUtils::Percentage(0, 10, -5), 0},
        {"Percentage inside", MathUtils::Percentage(2, 6, 3), 0.25f},
        {"Percentage reversed bounds", MathUtils::Percentage(10, 0, 2.5f), 0.75f},
        {"Interpolate unclamped", MathUtils::Interpolate(2, 4, 1.5f), 5},
        {"Interpolate below", MathUtils::Interpolate(2, 4, -1), 0},
        {"SignedTo360 negative", MathUtils::SignedTo360(-90), 270},
        {"SignedTo360 positive", MathUtils::SignedTo360(400), 400},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.got, c.want) << c.name;
}

TEST(MathUtils, PointsOnCirclesAndCurves) {
    const Vec3 o{1, 2, 3}, p0{0, 0, 0}, p1{1, 2, 0}, p2{4, 0, 2};
    struct Case {
        const char* name;
        Vec3 got, want;
    };
    // The curve at 0.5 weighs its points 0.25, 0.5 and 0.25, which gives (1.5, 1, 0.5). The look
    // position runs along the straight line from p1 to p2, so at 0.5 it is their midpoint. An
    // unclamped circle angle of 270 would give (0, 2, 3), so that row really tests the clamp.
    const Case cases[] = {
        {"circle at 0 points along +z", MathUtils::PointOnCircle(o, 0, 2), {1, 2, 5}},
        {"circle at 90 points along +x", MathUtils::PointOnCircle(o, 90, 2), {3, 2, 3}},
        {"circle at 270 is clamped to 180", MathUtils::PointOnCircle(o, 270, 1), {1, 2, 2}},
        {"circle at -400 is clamped to -180", MathUtils::PointOnCircle(o, -400, 1), {1, 2, 2}},
        {"curve at 0", MathUtils::PointOnQuadCurve(p0, p1, p2, 0), p0},
        {"curve at 0.5", MathUtils::PointOnQuadCurve(p0, p1, p2, 0.5f), {1.5f, 1, 0.5f}},
        {"curve at 2 is clamped", MathUtils::PointOnQuadCurve(p0, p1, p2, 2), p2},
        {"curve at -1 is clamped", MathUtils::PointOnQuadCurve(p0, p1, p2, -1), p0},
        {"look at 0.5", MathUtils::LookPositionOnQuad(p0, p1, p2, 0.5f), {2.5f, 1, 1}},
        {"look at 2 is not clamped", MathUtils::LookPositionOnQuad(p0, p1, p2, 2), p2 * 2 - p1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.got, c.want);
    }
}

TEST(MathUtils, RandomPointsAndVectorsUseTheirDrawsInOrder) {
    Runner runner;
    auto& axis = SceneObject::Create("axis");
    axis.transform().SetPosition({5, 1, -2});
    axis.transform().SetRotation(Quat::FromEuler(0, 90, 0)); // forward +x, right -z

    // The reference draws have to be made in the order in which the four calls below use them: one
    // for the circle, one for the arc, then three for each vector. Adding or moving a call shifts
    // every draw after it.
    Random::Seed(7);
    const float a = Random::Range(-180.0f, 180.0f) * kDeg2Rad;
    // The 60 degree arc is centred on the forward axis, so the draw spans 30 degrees to either
    // side.
    const float arc = Random::Range(-30.0f, 30.0f) * kDeg2Rad;
    // The three ranges do not overlap, so a mixed-up axis cannot pass by chance.
    const float x = Random::Range(-1.0f, 1.0f), y = Random::Range(2.0f, 3.0f),
                z = Random::Range(-5.0f, -4.0f);
    const float dx = Random::Range(-1.0f, 1.0f), dy = Random::Range(-1.0f, 1.0f),
                dz = Random::Range(-1.0f, 1.0f);

    Random::Seed(7);
    // The angle is measured from +x here, with the cosine on x and the sine on z, whereas
    // PointOnCircle starts at +z.
    ExpectNear(MathUtils::RandomPointOnCircle({1, 2, 3}, 2), {1 + 2 * std::cos(a), 2, 3 + 2 * std::sin(a)});
    ExpectNear(MathUtils::RandomPointOnArc(axis.transform(), 2, 60),
               Vec3{5, 1, -2} + Vec3{1, 0, 0} * (2 * std::cos(arc)) + Vec3{0, 0, -1} * (2 * std::sin(arc)),
               1e-4f);
    ExpectNear(MathUtils::RandomVector3(-1, 1, 2, 3, -5, -4), {x, y, z});
    ExpectNear(MathUtils::RandomVector3(), {dx, dy, dz});
}

TEST(MathUtils, ShortestRotation) {
    struct Case {
        float from, to, want;
        int direction;
    };
    // From 350 to 10 the short way is 20 through 360, not -340, and from 30 to 300 it is -90, not
    // 270. An exact half turn comes out as +180 with direction 1 whichever end it starts from.
    // Angles a full turn apart give 0, and direction 0.
    const Case cases[] = {
        {350, 10, 20, 1},   {10, 350, -20, -1}, {0, 180, 180, 1},      {180, 0, 180, 1},
        {-90, 270, 0, 0},   {0, 360, 0, 0},     {360, 0, 0, 0},        {90, -90, 180, 1},
        {30, 300, -90, -1}, {-10, 20, 30, 1},   {-400, -370, -30, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MathUtils::ShortestRotationAngle(c.from, c.to), c.want) << c.from << " -> " << c.to;
        EXPECT_EQ(MathUtils::ShortestRotationDirection(c.from, c.to), c.direction)
            << c.from << " -> " << c.to;
    }
}

TEST(MathUtils, FlatAnglesOnTheHorizontalPlane) {
    Runner runner;
    auto& origin = SceneObject::Create("origin");
    origin.transform().SetPosition({2, 5, 1}); // height plays no part
    struct Case {
        const char* name;
        Vec3 target;
        float relative, absolute;
    };
    // The two angles have opposite signs: the bearing is positive towards +x, while the relative
    // angle is the object's facing minus that bearing. For a target on +x that is 0 - 90 = -90.
    // The row straight behind pins the sign each helper gives at the half turn, and a target level
    // with the origin gives 0 for both.
    const Case cases[] = {
        {"on +x", {3, 0, 1}, -90, 90},
        {"on -x", {1, 9, 1}, 90, -90},
        {"straight behind", {2, 0, -3}, 180, -180},
        {"straight ahead", {2, 0, 4}, 0, 0},
        {"ahead and to the right", {3, 0, 2}, -45, 45},
        {"at the origin itself", {2, 7, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MathUtils::FlatRelativeSignedAngle(origin.transform(), c.target), c.relative, 1e-3f);
        EXPECT_NEAR(MathUtils::FlatAbsoluteSignedAngle(origin.transform().position(), c.target), c.absolute,
                    1e-3f);
    }

    EXPECT_NEAR(MathUtils::FlatFacingSignedAngle(origin.transform()), 0, 1e-3f);

    // Turned to face +x, the relative angle turns with the object; the bearing does not.
    origin.transform().SetRotation(Quat::FromEuler(0, 90, 0));
    EXPECT_NEAR(MathUtils::FlatRelativeSignedAngle(origin.transform(), {3, 0, 1}), 0, 1e-3f);
    // The target lies straight along +z, so its bearing is 0 while the object faces 90, which
    // leaves a relative angle of 90 - 0.
    EXPECT_NEAR(MathUtils::FlatRelativeSignedAngle(origin.transform(), {2, 0, 2}), 90, 1e-3f);
    EXPECT_NEAR(MathUtils::FlatAbsoluteSignedAngle(origin.transform().position(), {2, 0, 2}), 0, 1e-3f);
    EXPECT_NEAR(MathUtils::FlatFacingSignedAngle(origin.transform()), 90, 1e-3f);
    // The facing angle stays signed: -135 is expected, not 225.
    origin.transform().SetRotation(Quat::FromEuler(0, -135, 0));
    EXPECT_NEAR(MathUtils::FlatFacingSignedAngle(origin.transform()), -135, 1e-3f);
}

TEST(RandomExtended, BoolClampsTheChanceAndDrawsUpTo099) {
    Runner runner;
    Random::Seed(11);
    const int n = 200000;
    int ones = 0, zeros = 0, negatives = 0, half = 0, high = 0;
    for (int i = 0; i < n; ++i) {
        // Each bool adds 0 or 1 to its count. All five calls share one seeded stream, so the
        // totals are repeatable.
        ones += RandomExtended::Bool(1.0f);
        zeros += RandomExtended::Bool(0.0f);
        negatives += RandomExtended::Bool(-3.0f);
        half += RandomExtended::Bool(0.5f);
        high += RandomExtended::Bool(0.99f);
    }
    // A chance of 1 cannot fail, because the draw stops at 0.99 and so stays below it.
    EXPECT_EQ(ones, n);
    EXPECT_EQ(zeros, 0);
    EXPECT_EQ(negatives, 0);
    // 0.5 / 0.99 = 0.50505; one standard deviation over these draws is 0.0011.
    EXPECT_NEAR(static_cast<double>(half) / n, 0.5 / 0.99, 0.005);
    // Allows at most four misses in 200000 draws, since hitting the upper limit exactly is rare
    // but possible.
    EXPECT_GT(high, n - 5) << "only a draw of exactly 0.99 comes up false";

    // One draw per call, compared against that draw.
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        Random::Seed(seed);
        const float r = Random::Range(0.0f, 0.99f);
        Random::Seed(seed);
        EXPECT_EQ(RandomExtended::Bool(0.3f), r < 0.3f) << r;
    }
}

} // namespace
} // namespace sc
