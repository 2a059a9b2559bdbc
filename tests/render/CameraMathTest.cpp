#include "platform/render/CameraMath.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Mat4, TrsMatchesQuaternionArithmeticAndInverts) {
    Vec3 pos{1, -2, 3};
    Quat rot = Quat::FromEuler(20, 130, -40);
    Vec3 scale{2, 0.5f, 3};
    Mat4 m = Mat4::TRS(pos, rot, scale);
    Vec3 p{0.3f, -1.2f, 2.5f};
    ExpectNear(m.MultiplyPoint3x4(p), pos + rot * Vec3::Scale(scale, p));
    ExpectNear(m.MultiplyVector(p), rot * Vec3::Scale(scale, p));
    Mat4 id = m * m.Inverse();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id.m[i], Mat4::Identity().m[i], 1e-5f) << i;
}

TEST(Mat4, SingularInverseIsIdentity) {
    Mat4 flat = Mat4::Scale({1, 0, 1});
    Mat4 inv = flat.Inverse();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inv.m[i], Mat4::Identity().m[i]);
}

// Known values with a 90-degree field of view: at depth 1 the view spans [-1, 1] vertically.
TEST(CameraMath, WorldToScreenKnownPoints) {
    CameraParams cam;
    cam.fieldOfView = 90;
    Vec2 screen{100, 100};
    ExpectNear(WorldToScreen(cam, screen, {0, 0, 5}), {50, 50, 5});
    ExpectNear(WorldToScreen(cam, screen, {1, 0, 1}), {100, 50, 1});
    ExpectNear(WorldToScreen(cam, screen, {0, -2, 2}), {50, 0, 2});
    // Behind the camera the depth is negative.
    EXPECT_LT(WorldToScreen(cam, screen, {0, 0, -3}).z, 0);
    // Portrait: the horizontal half-extent is aspect times the vertical one.
    ExpectNear(WorldToScreen(cam, {50, 100}, {0.5f, 0, 1}), {50, 50, 1});
}

// Rotation about y turns +z towards +x, so a camera turned 90 degrees looks along +x.
TEST(CameraMath, RotatedCameraLooksAlongItsForward) {
    CameraParams cam;
    cam.position = {1, 2, 3};
    cam.rotation = Quat::FromEuler(0, 90, 0);
    Ray r = ScreenRay(cam, {200, 100}, {100, 50, 0});
    ExpectNear(r.direction, {1, 0, 0});
    ExpectNear(r.origin, cam.position + Vec3{cam.nearClip, 0, 0});
    ExpectNear(WorldToScreen(cam, {200, 100}, {11, 2, 3}), {100, 50, 10});
}

struct CameraCase {
    const char* name;
    CameraParams camera;
};

void PrintTo(const CameraCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraRoundTrip : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraRoundTrip, ScreenWorldScreenAndMatrixPipelineAgree) {
    const CameraParams& cam = GetParam().camera;
    Vec2 screen{540, 960};
    Mat4 viewProj = ProjectionMatrix(cam, screen.x / screen.y) * ViewMatrix(cam);
    for (Vec3 sp : {Vec3{0, 0, 1}, Vec3{540, 960, 7}, Vec3{100, 800, 25}, Vec3{270, 480, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << sp.x << "," << sp.y << "," << sp.z);
        Vec3 world = ScreenToWorld(cam, screen, sp);
        ExpectNear(WorldToScreen(cam, screen, world), sp, 2e-2f);
        // The GPU path (clip space, divide by w, viewport) lands on the same pixel.
        Vec3 ndc = viewProj.MultiplyPoint(world);
        EXPECT_NEAR((ndc.x + 1) * 0.5f * screen.x, sp.x, 2e-2f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * screen.y, sp.y, 2e-2f);
        // The ray through the pixel passes through the world point.
        Ray ray = ScreenRay(cam, screen, sp);
        EXPECT_NEAR(ray.direction.Length(), 1, 1e-5f);
        Vec3 toWorld = world - ray.origin;
        float along = Vec3::Dot(toWorld, ray.direction);
        ExpectNear(ray.GetPoint(along), world, 2e-3f * std::max(1.0f, sp.z));
    }
    // Near and far planes map to clip depths -1 and 1.
    Vec3 fwd = cam.rotation * Vec3::Forward();
    EXPECT_NEAR(viewProj.MultiplyPoint(cam.position + fwd * cam.nearClip).z, -1, 1e-3f);
    EXPECT_NEAR(viewProj.MultiplyPoint(cam.position + fwd * cam.farClip).z, 1, 1e-3f);
}

CameraParams MakeCamera(Vec3 pos, Vec3 euler, float fov, bool ortho) {
    CameraParams c;
    c.position = pos;
    c.rotation = Quat::FromEuler(euler);
    c.fieldOfView = fov;
    c.orthographic = ortho;
    c.farClip = 100;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraRoundTrip,
    ::testing::Values(CameraCase{"identity", MakeCamera({}, {}, 60, false)},
                      CameraCase{"tilted", MakeCamera({0, 10, -8}, {45, 0, 0}, 60, false)},
                      CameraCase{"oblique", MakeCamera({3, 4, 5}, {30, 200, 15}, 35, false)},
                      CameraCase{"ortho", MakeCamera({1, 8, 0}, {90, 0, 0}, 60, true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMath, OrthographicRaysAreParallel) {
    CameraParams cam = MakeCamera({0, 10, 0}, {90, 0, 0}, 60, true);
    Ray a = ScreenRay(cam, {100, 200}, {0, 0, 0});
    Ray b = ScreenRay(cam, {100, 200}, {100, 200, 0});
    ExpectNear(a.direction, {0, -1, 0});
    ExpectNear(b.direction, a.direction);
    // halfHeight is half the view height: the top edge lies 5 units from the centre.
    EXPECT_NEAR(Vec3::Distance(a.origin, b.origin), std::sqrt(10.0f * 10.0f + 5.0f * 5.0f), 1e-3f);
}

} // namespace
} // namespace sc
