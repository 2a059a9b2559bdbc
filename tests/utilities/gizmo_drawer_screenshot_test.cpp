// Debug markers drawn for real: a wire box that is always drawn and a solid sphere drawn because
// its object is selected, rendered by the GL backend offscreen (no display), saved as a PNG and
// read back pixel by pixel.
#include "Scripts/Utilites/GizmoDrawer.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/Selection.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace sc {
namespace {

TEST(GizmoDrawerScreenshot, WireBoxAndSelectedSolidSphereInTheOverlay) {
    constexpr int kW = 360, kH = 640;
    Window window(WindowOptions::Offscreen(kW, kH));
    GlRenderBackend backend(window);
    Runner runner;

    auto& camObj = SceneObject::Create("Camera");
    camObj.transform().SetPosition({0, 0, -6});
    auto& cam = camObj.Add<Camera>();
    cam.SetPrimary(true);
    cam.SetBackgroundColor({0, 0, 0, 1});

    auto& box = SceneObject::Create("Box");
    box.transform().SetPosition({0, 1.4f, 0});
    box.transform().SetLocalScale({1.6f, 1.2f, 1.6f});
    auto& wire = box.Add<GizmoDrawer>();
    wire.callMode = GizmoDrawer::CallModes::Always;
    wire.style = GizmoDrawer::Styles::Wired;
    wire.color = {0, 1, 0, 1};

    auto& ball = SceneObject::Create("Ball");
    ball.transform().SetPosition({0, -1.4f, 0});
    ball.transform().SetLocalScale({0.8f, 0.8f, 0.8f});
    auto& solid = ball.Add<GizmoDrawer>(); // OnSelected
    solid.shape = GizmoDrawer::Shapes::Sphere;
    solid.color = {1, 0, 0, 1};
    Selection::Set(ball);

    runner.input.Push({InputEvent::Type::KeyPress, {}, 0, keys::kF1}); // the overlay, as a player opens it
    runner.render = [&] { RenderScenes(backend, {kW, kH}); };
    runner.Run(2, 0.02f);
    ASSERT_TRUE(RenderSystem::Get().debugOverlay);

    const std::string path = ::testing::TempDir() + "/gizmo_drawer_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(backend.Screenshot(path));
    int w = 0, h = 0, n = 0;
    stbi_uc* img = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    // PNG rows run top to bottom; screen points bottom to top.
    auto at = [&](int x, int y) { return img + (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 3; };
    auto green = [&](int x, int y) {
        const stbi_uc* p = at(x, y);
        return p[1] > 150 && p[0] < 80 && p[2] < 80;
    };

    // The sphere is solid: red all across its middle.
    const Vec3 c = cam.WorldToScreen(ball.transform().position());
    const Vec3 rim = cam.WorldToScreen(ball.transform().position() + Vec3{0.8f, 0, 0});
    const int r = static_cast<int>(rim.x - c.x);
    ASSERT_GT(r, 10);
    for (int dx : {-r / 2, 0, r / 2}) {
        const stbi_uc* p = at(static_cast<int>(c.x) + dx, static_cast<int>(c.y));
        EXPECT_GT(p[0], 100) << "sphere pixel at dx " << dx;
        EXPECT_LT(p[1], 60);
        EXPECT_LT(p[2], 60);
    }

    // The box is a wire frame: green on its outline, the clear colour inside.
    const Vec3 bc = cam.WorldToScreen(box.transform().position());
    const Vec3 frontLeft = cam.WorldToScreen(box.transform().position() + Vec3{-0.8f, 0, -0.8f});
    const int half = static_cast<int>(bc.x - frontLeft.x);
    ASSERT_GT(half, 20);
    int leftEdge = 0, rightEdge = 0, inside = 0;
    const int y = static_cast<int>(bc.y);
    for (int x = static_cast<int>(bc.x) - half - 4; x <= static_cast<int>(bc.x) + half + 4; ++x) {
        if (!green(x, y)) continue;
        const int off = x - static_cast<int>(bc.x);
        if (off < -half + 6)
            ++leftEdge;
        else if (off > half - 6)
            ++rightEdge;
        else
            ++inside;
    }
    EXPECT_GT(leftEdge, 0) << "left edge of the box missing";
    EXPECT_GT(rightEdge, 0) << "right edge of the box missing";
    // Between the outline only the back face's vertical edges may show; the middle is the
    // background (the sky behind the scene), as at the screen's edge on the same row.
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const stbi_uc* p = at(static_cast<int>(bc.x) + dx, y + dy);
            const stbi_uc* sky = at(1, y + dy);
            EXPECT_EQ(p[0] + p[1] + p[2], sky[0] + sky[1] + sky[2])
                << "the box is filled at " << dx << ", " << dy;
        }
    EXPECT_LT(inside, 6);

    stbi_image_free(img);
    std::remove(path.c_str());
}

} // namespace
} // namespace sc
