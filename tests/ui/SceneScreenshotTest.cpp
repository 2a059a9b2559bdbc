// A whole scene (camera, lit cube with a numbered label, screen caption) drawn by the GL
// backend offscreen through RenderScenes, saved as a PNG and checked pixel by pixel.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace sc {
namespace {

TEST(SceneScreenshot, CubeColourWhereTheCameraSeesItAndLabelTextDrawn) {
    constexpr int kW = 270, kH = 480;
    Window window(WindowOptions::Offscreen(kW, kH));
    GlRenderBackend backend(window);
    Runner runner;

    auto& camObj = SceneObject::Create("Camera");
    camObj.transform().SetPosition({0, 4, -6});
    camObj.transform().SetRotation(Quat::FromEuler(30, 0, 0));
    auto& cam = camObj.Add<Camera>();
    cam.SetPrimary(true);
    cam.SetBackgroundColor({0, 0, 0, 1});

    auto& cube = SceneObject::Create("Cube");
    cube.transform().SetPosition({0, 0.5f, 0});
    cube.Add<MeshRenderer>().SetSharedMaterial(Material::Create("yellow", {0.95f, 0.8f, 0.2f, 1}));
    auto& face = SceneObject::Create("Face", &cube.transform());
    face.transform().SetLocalPosition({0, 0, -0.51f});
    auto& number = face.Add<Label>();
    number.SetText("7");
    number.SetFontSize(0.8f);
    number.SetColor({0, 0, 0, 1});

    auto& canvas = SceneObject::Create("Canvas");
    canvas.Add<Canvas>();
    auto& caption = SceneObject::Create("Caption", &canvas.transform());
    auto& rt = caption.Add<UiRect>();
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    rt.size = {0, 300};
    auto& text = caption.Add<Label>();
    text.SetText("Level 12");
    text.SetFontSize(140);

    runner.render = [&] { RenderScenes(backend, {kW, kH}); };
    runner.Run(2, 0.02f);

    std::string path = ::testing::TempDir() + "/scene_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(backend.Screenshot(path));
    int w = 0, h = 0, n = 0;
    stbi_uc* img = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    // PNG rows run top to bottom; screen points bottom to top.
    auto at = [&](int x, int y) { return img + (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 3; };

    // The cube's top corner region, away from the label: yellow.
    Vec3 s = cam.WorldToScreen({0.35f, 0.95f, -0.2f});
    const stbi_uc* p = at(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(p[0], 150);
    EXPECT_GT(p[1], 120);
    EXPECT_LT(p[2], 80);
    // The numeral: dark pixels on the yellow front face.
    Vec3 c = cam.WorldToScreen({0, 0.5f, -0.5f});
    int dark = 0;
    for (int y = int(c.y) - 15; y < int(c.y) + 15; ++y)
        for (int x = int(c.x) - 15; x < int(c.x) + 15; ++x) {
            const stbi_uc* q = at(x, y);
            dark += q[0] < 60 && q[1] < 60;
        }
    EXPECT_GT(dark, 20) << "cube label missing";
    // The caption at the top: white glyph pixels, and black between them.
    int white = 0;
    for (int y = kH - 75; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const stbi_uc* q = at(x, y);
            white += q[0] > 200 && q[1] > 200 && q[2] > 200;
        }
    EXPECT_GT(white, 200) << "caption missing";
    EXPECT_LT(white, kW * 75 / 2);
    // The corner is the sky behind the scene: the black background paled towards the bottom
    // of the view, the same in every channel.
    EXPECT_EQ(at(2, 2)[0], at(2, 2)[2]);
    EXPECT_GT(at(2, 2)[0], 40);
    EXPECT_LT(at(2, 2)[0], 120);
    EXPECT_LT(at(2, kH - 3)[0], at(2, 2)[0]) << "the sky deepens towards the top";

    stbi_image_free(img);
    std::remove(path.c_str());
}

} // namespace
} // namespace sc
