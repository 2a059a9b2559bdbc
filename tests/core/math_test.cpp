#include "platform/core/Math.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The same rotation, whichever of the two quaternions that express it.
void ExpectSameRotation(Quat a, Quat b) {
    EXPECT_NEAR(std::fabs(Quat::Dot(a, b)), 1.0f, 1e-5f);
}

TEST(Math, AxisConventions) {
    // Positive rotation about y turns +z towards +x.
    ExpectNear(Quat::FromEuler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
    // Positive rotation about x turns +z towards -y (forward tips down).
    ExpectNear(Quat::FromEuler(90, 0, 0) * Vec3::Forward(), Vec3::Down());
    // z is applied first, then x, then y.
    Quat composed = Quat::FromEuler(0, 30, 0) * Quat::FromEuler(20, 0, 0) * Quat::FromEuler(0, 0, 10);
    ExpectSameRotation(Quat::FromEuler(20, 30, 10), composed);
}

TEST(Math, EulerRoundTripsIntoZeroTo360) {
    const Vec3 cases[] = {{0, 0, 0},      {10, 20, 30},   {-10, -20, -30}, {80, 190, 350},
                          {0, 359.5f, 0}, {45, -135, 90}, {300, 10, 200}};
    for (Vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        Vec3 back = Quat::FromEuler(e).ToEuler();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        ExpectSameRotation(Quat::FromEuler(back), Quat::FromEuler(e));
    }
}

TEST(Math, LookRotation) {
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, 0.5f, 2}, {0, 1, 0}, {0, -1, 0}};
    for (Vec3 d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        Quat q = Quat::LookRotation(d);
        ExpectNear(q * Vec3::Forward(), d.Normalized());
        // Up stays in the plane of forward and world up (no roll) unless looking straight up.
        if (std::fabs(d.Normalized().y) < 0.99f) {
            EXPECT_NEAR((q * Vec3::Right()).y, 0.0f, 1e-5f);
        }
    }
    EXPECT_EQ(Quat::LookRotation(Vec3{}), Quat::Identity());
}

TEST(Math, NormalisingTinyValues) {
    EXPECT_EQ(Vec3(0.000005f, 0, 0).Normalized(), Vec3{});
    ExpectNear(Vec3(0.0001f, 0, 0).Normalized(), Vec3(1, 0, 0));
    EXPECT_EQ(Quat(0, 0, 0, 0).Normalized(), Quat::Identity());
    EXPECT_EQ(Vec3::StepToward({0, 0, 0}, {0, 0, 1}, 5), Vec3(0, 0, 1));
    ExpectNear(Vec3::StepToward({0, 0, 0}, {0, 0, 10}, 2), Vec3(0, 0, 2));
}

TEST(Math, InverseAndAngleAxis) {
    Quat q = Quat::FromEuler(30, 60, 90);
    ExpectSameRotation(q * q.Inverse(), Quat::Identity());
    ExpectNear(Quat::AngleAxis(90, {0, 1, 0}) * Vec3::Forward(), Vec3::Right());
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), Quat::FromEuler(0, 90, 0)), 90.0f, 1e-3f);
}

} // namespace
} // namespace sc
