// The camera rigs: following a target at an offset, and turning around a pivot by the pointer
// or on its own.
#include "DemoWorld.hpp"

#include "Scripts/CameraMove.hpp"
#include "Scripts/Trajectory/Scripts/CameraController.hpp"

#include <cmath>

namespace sc::test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class CameraMoveTest : public DemoWorld {
protected:
    void SetUp() override {
        target = &Make("Target", {1, 0.5f, 2});
        camera = &Make("Camera", {5, 5, 5});
        camera->transform().SetEuler({50, 10, 0});
        rig = &camera->Add<CameraMove>();
        rig->target = &target->transform();
        rig->offset = {0, 10, -6};
    }
    SceneObject* target = nullptr;
    SceneObject* camera = nullptr;
    CameraMove* rig = nullptr;
};

TEST_F(CameraMoveTest, KeepsItsOffsetFromAMovingTargetAndNeverTurns) {
    const Quat turned = camera->transform().rotation();
    Step();
    ExpectNear(camera->transform().position(), {1, 10.5f, -4});
    target->transform().SetPosition({-3, 1, 20});
    Step();
    ExpectNear(camera->transform().position(), {-3, 11, 14});
    EXPECT_EQ(camera->transform().rotation(), turned);
}

TEST_F(CameraMoveTest, StaysWhereItWasOnceTheTargetIsDestroyed) {
    target->transform().SetPosition({2, 0, 8});
    Step();
    const Vec3 last = camera->transform().position();
    ExpectNear(last, {2, 10, 2});
    DestroyNow(target);
    Step(3);
    EXPECT_EQ(camera->transform().position(), last);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(CameraMoveTest, WithoutATargetLeavesTheCameraAlone) {
    rig->target = nullptr;
    Step(2);
    EXPECT_EQ(camera->transform().position(), (Vec3{5, 5, 5}));
    EXPECT_EQ(Errors(), 0);
}

class CameraControllerTest : public DemoWorld {
protected:
    void SetUp() override {
        pivot = &Make("Pivot", {2, 0, 3});
        camera = &Make("Camera", {2, 4, -7});
        camera->transform().LookAt({2, 0, 3});
        rig = &camera->Add<CameraController>();
        rig->pivot = &pivot->transform();
        Pointer(InputEvent::Type::PointerMove, pointer);
        Step();
        start = camera->transform().position();
        startForward = camera->transform().forward();
    }

    /// Degrees turned about the vertical through the pivot since the set-up, positive from +z
    /// towards +x.
    float Turned() const {
        const Vec3 from = start - pivot->transform().position();
        const Vec3 to = camera->transform().position() - pivot->transform().position();
        const float a = std::atan2(from.x, from.z);
        const float b = std::atan2(to.x, to.z);
        return std::remainder(b - a, 2.0f * 3.14159265f) * 57.2957795f;
    }

    /// One frame with the pointer moved `dx` pixels to the right.
    void Drag(float dx) {
        pointer.x += dx;
        Pointer(InputEvent::Type::PointerMove, pointer);
        Step();
    }

    SceneObject* pivot = nullptr;
    SceneObject* camera = nullptr;
    CameraController* rig = nullptr;
    Vec2 pointer{540, 960};
    Vec3 start{};
    Vec3 startForward{};
};

TEST_F(CameraControllerTest, TurnsAroundThePivotBySensitivityDegreesPerUnitOfPointerMovement) {
    struct Case {
        const char* what;
        bool autoRotate;
        int heldButton;   // -1: none
        float dxPerFrame; // pixels; "Mouse X" is a tenth of it
        float timeScale;
        float degrees; // after 50 frames (1 s)
    };
    const Case cases[] = {
        {"secondary button held, 20 px a frame", false, 1, 20, 1, 2 * 10 * 1.0f},
        {"secondary button held, 30 px a frame to the left", false, 1, -30, 1, -3 * 10 * 1.0f},
        {"secondary button held at time scale 0", false, 1, 20, 0, 0},
        {"pointer moves with no button held", false, -1, 20, 1, 0},
        {"pointer moves with the primary button held", false, 0, 20, 1, 0},
        {"autoRotate, no input", true, -1, 0, 1, 10},
        {"autoRotate ignores the pointer", true, 1, -40, 1, 10},
        {"autoRotate at time scale 0", true, -1, 0, 0, 0},
    };
    const Vec3 origin = start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->transform().SetPosition(origin);
        camera->transform().LookAt(pivot->transform().position());
        start = origin;
        rig->autoRotate = c.autoRotate;
        Time::SetTimeScale(c.timeScale);
        if (c.heldButton >= 0) Pointer(InputEvent::Type::PointerPress, pointer, c.heldButton);
        for (int i = 0; i < 50; ++i)
            Drag(c.dxPerFrame);
        EXPECT_NEAR(Turned(), c.degrees, 0.01f);
        // The view turns with the position: it still faces the pivot.
        const Vec3 toPivot = (pivot->transform().position() - camera->transform().position()).Normalized();
        ExpectNear(camera->transform().forward(), toPivot, 1e-4f);
        // The distance and the height are kept.
        EXPECT_NEAR(Vec3::Distance(camera->transform().position(), pivot->transform().position()),
                    Vec3::Distance(origin, pivot->transform().position()), 1e-4f);
        EXPECT_NEAR(camera->transform().position().y, origin.y, 1e-5f);
        if (c.heldButton >= 0) Pointer(InputEvent::Type::PointerRelease, pointer, c.heldButton);
        Time::SetTimeScale(1);
        rig->autoRotate = false;
        Step();
    }
    EXPECT_EQ(Errors(), 0);
}

// The turn comes after every frame update: a pivot that another behaviour moves in the same
// frame is turned around where it has just been put, wherever that behaviour runs.
TEST_F(CameraControllerTest, TurnsAroundWhereThePivotIsAtTheEndOfTheFrame) {
    auto& follower = pivot->Add<CameraMove>();
    auto& leader = Make("Leader", {10, 0, 3});
    follower.target = &leader.transform();
    rig->autoRotate = true;
    rig->sensitivity = 1000; // 20 degrees in one frame
    Step();
    // The pivot jumped to (10, 0, 3) in this frame's updates; the camera turned around it.
    const Vec3 p = camera->transform().position();
    const Vec3 fromPivot = start - Vec3{10, 0, 3};
    const float r = std::sqrt(fromPivot.x * fromPivot.x + fromPivot.z * fromPivot.z);
    EXPECT_NEAR(std::sqrt((p.x - 10) * (p.x - 10) + (p.z - 3) * (p.z - 3)), r, 1e-3f);
}

} // namespace
} // namespace sc::test
