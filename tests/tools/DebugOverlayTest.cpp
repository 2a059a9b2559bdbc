// The debug overlay as a tool: while F1 has it on, each frame gets an outline per collider
// taking part (triggers apart from solid ones), the touching points, the debug lines, and a
// panel of frame time and counts; with it off the frame holds none of that.
#include "platform/tools/DebugOverlay.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Window.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace sc {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class Overlay : public ::testing::Test {
protected:
    Overlay() {
        auto& ground = SceneObject::Create("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.Add<BoxCollider>().SetSize({10, 1, 10});
        auto& box = SceneObject::Create("Box");
        box.transform().SetPosition({0, 0.5f, 0});
        box.transform().SetRotation(Quat::FromEuler(0, 30, 0));
        box.Add<BoxCollider>();
        box.Add<Body>();
        auto& gate = SceneObject::Create("Gate");
        gate.transform().SetPosition({0, 1, 4});
        gate.transform().SetLocalScale({8, 2, 0.5f});
        gate.Add<BoxCollider>().SetTrigger(true);
        auto& off = SceneObject::Create("Switched Off");
        off.Add<BoxCollider>();
        off.SetActive(false);
        DebugOverlay::Get();
    }
    void ToggleWithF1() {
        runner.input.Push({InputEvent::Type::KeyPress, {}, 0, keys::kF1});
        runner.Step(kDt);
        runner.input.Push({InputEvent::Type::KeyRelease, {}, 0, keys::kF1});
    }
    RenderFrame& Collect() {
        RenderSystem::Get().Collect(frame, {540, 960});
        return frame;
    }

    Runner runner;
    RenderFrame frame;
};

TEST_F(Overlay, OutlinesCollidersMarksContactsAndCountsWhileOn) {
    runner.Run(30, kDt); // the box settles on the ground
    Collect();
    EXPECT_TRUE(frame.debugShapes.empty());
    EXPECT_TRUE(frame.ui.empty()) << "no panel while the overlay is off";

    ToggleWithF1();
    DevLog::Segment({0, 0, 0}, {0, 3, 0}, Rgba::Red());
    Collect();
    ASSERT_EQ(frame.debugShapes.size(), 3u) << "one outline per collider taking part";
    // The box's outline is its collider as placed: turned with its object.
    auto box = std::find_if(frame.debugShapes.begin(), frame.debugShapes.end(),
                            [](const DebugShape& s) { return s.size == Vec3::One(); });
    ASSERT_NE(box, frame.debugShapes.end());
    EXPECT_NEAR(Quat::Angle(box->rotation, Quat::FromEuler(0, 30, 0)), 0.0f, 0.5f);
    auto gate = std::find_if(frame.debugShapes.begin(), frame.debugShapes.end(), [](const DebugShape& s) {
        return s.size == Vec3{8, 2, 0.5f};
    });
    ASSERT_NE(gate, frame.debugShapes.end());
    EXPECT_NE(gate->color, box->color) << "a trigger looks apart from a solid collider";

    const DebugOverlay::Counts& n = DebugOverlay::Get().counts();
    EXPECT_EQ(n.colliders, 3u);
    EXPECT_EQ(n.objects, 4u);
    EXPECT_EQ(n.activeObjects, 3u);
    EXPECT_EQ(n.bodies, 4u) << "a switched-off object's body is kept in the world, set aside";
    EXPECT_GE(n.contacts, 3u) << "the box rests on the ground by its corners";
    EXPECT_NEAR(n.frameMs, 1000.0f * kDt, 0.01f);
    // Each contact is a small cross and its normal; the game's own debug line is there too.
    EXPECT_GE(frame.debugLines.size(), 4u * n.contacts + 1u);
    const std::string& panel = DebugOverlay::Get().panelText();
    EXPECT_NE(panel.find("60 fps"), std::string::npos) << panel;
    EXPECT_NE(panel.find("colliders 3"), std::string::npos) << panel;
    ASSERT_EQ(frame.ui.size(), 2u) << "the panel and its text";
    EXPECT_EQ(frame.String(frame.ui[1].text), panel);
    EXPECT_TRUE(frame.debugOverlay);

    ToggleWithF1();
    Collect();
    EXPECT_TRUE(frame.debugShapes.empty());
    EXPECT_TRUE(frame.ui.empty());
}

} // namespace
} // namespace sc
