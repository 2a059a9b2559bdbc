// Draws known frames through the GL backend into an offscreen target and checks pixels.
#include "platform/render/CameraMath.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/Window.hpp"
#include "tests/support/TestFont.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace sc {
namespace {

struct Pixel {
    int r, g, b, a;
};

class GlBackendTest : public ::testing::Test {
protected:
    static constexpr int kW = 270, kH = 480;

    void SetUp() override {
        window = std::make_unique<Window>(WindowOptions::Offscreen(kW, kH));
        backend = std::make_unique<GlRenderBackend>(*window);
        frame.clearColor = {0, 0, 0, 1};
        frame.camera.position = {0, 0, -6};
        frame.camera.fieldOfView = 60;
    }
    void TearDown() override {
        backend.reset();
        window.reset();
    }

    void Draw() {
        backend->Render(frame);
        int w = 0, h = 0;
        ASSERT_TRUE(backend->ReadPixels(pixels, w, h));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
    }
    Pixel At(int x, int y) const {
        const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * kW + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    Pixel AtWorld(Vec3 world) const {
        Vec3 s = WorldToScreen(frame.camera, {kW, kH}, world);
        return At(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // Pixels in [x0, x1) x [y0, y1) whose channels are all above `level`.
    int CountBright(int x0, int y0, int x1, int y1, int level = 200) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel p = At(x, y);
                n += p.r > level && p.g > level && p.b > level;
            }
        return n;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderBackend> backend;
    RenderFrame frame;
    std::vector<std::uint8_t> pixels;
};

// A red cube where the camera sees it, lit from the front; clear colour elsewhere; and a
// screen label whose glyphs are drawn.
TEST_F(GlBackendTest, CubeColourAndLabelTextAppearWhereExpected) {
    frame.light.direction = {0, 0, 1};
    frame.meshes.push_back({meshes::kCube, Mat4::TRS({1, 0.5f, 0}, Quat::FromEuler(0, 30, 0), Vec3::One()),
                            Rgba{0.9f, 0.1f, 0.1f, 1}});
    UiItem panel;
    panel.min = {20, 380};
    panel.max = {250, 460};
    panel.color = {0.1f, 0.1f, 0.3f, 1};
    frame.ui.push_back(panel);
    UiItem label;
    label.kind = UiItem::Kind::Text;
    label.text = frame.AddString("Level 8");
    label.min = panel.min;
    label.max = panel.max;
    label.fontSize = 48;
    label.color = Rgba::White();
    frame.ui.push_back(label);
    Draw();

    Pixel cube = AtWorld({1, 0.5f, 0});
    EXPECT_GT(cube.r, 150);
    EXPECT_LT(cube.g, 60);
    EXPECT_LT(cube.b, 60);
    EXPECT_EQ(cube.a, 255);
    Pixel corner = At(2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    // Off to the left of the cube, at the same height: background.
    Pixel beside = AtWorld({-1.5f, 0.5f, 0});
    EXPECT_EQ(beside.r, 0);

    int ink = CountBright(20, 380, 250, 460);
    EXPECT_GT(ink, 300) << "label glyphs missing";
    EXPECT_LT(ink, 230 * 80 / 2) << "label is a white block, not text";
    Pixel panelPixel = At(22, 382);
    EXPECT_NEAR(panelPixel.b, 77, 3);
    EXPECT_EQ(backend->Stats().meshBatches, 1u);
}

TEST_F(GlBackendTest, WorldLabelOnACubeFaceIsDrawnInFrontOfIt) {
    frame.meshes.push_back({meshes::kCube, Mat4::Identity(), Rgba{0.1f, 0.3f, 0.9f, 1}});
    TextItem t;
    t.text = frame.AddString("5");
    t.world = Mat4::Translate({0, 0, -0.51f}); // just outside the face towards the camera
    t.fontSize = 0.8f;
    t.color = Rgba::White();
    frame.worldTexts.push_back(t);
    Draw();
    Vec3 c = WorldToScreen(frame.camera, {kW, kH}, {0, 0, -0.5f});
    int r = 25;
    int ink = CountBright(int(c.x) - r, int(c.y) - r, int(c.x) + r, int(c.y) + r);
    EXPECT_GT(ink, 40);
    // Around the glyph the face keeps its colour.
    Pixel edge = AtWorld({0.4f, 0.4f, -0.5f});
    EXPECT_GT(edge.b, 100);
    EXPECT_LT(edge.r, 80);
}

// The quad faces -z; seen from behind it is culled, which shows the winding and the
// face-culling setting agree.
TEST_F(GlBackendTest, SingleSidedMeshesAreCulledFromBehind) {
    frame.meshes.push_back(
        {meshes::kQuad, Mat4::TRS({-0.6f, 0, 0}, Quat::Identity(), Vec3::One()), Rgba{0, 1, 0, 1}});
    frame.meshes.push_back(
        {meshes::kQuad, Mat4::TRS({0.6f, 0, 0}, Quat::FromEuler(0, 180, 0), Vec3::One()), Rgba{0, 1, 0, 1}});
    Draw();
    EXPECT_GT(AtWorld({-0.6f, 0, 0}).g, 50);
    EXPECT_EQ(AtWorld({0.6f, 0, 0}).g, 0);
}

TEST_F(GlBackendTest, SpritesBlendOverWhatIsBehind) {
    SpriteItem s;
    s.world = Mat4::TRS({0, 0, 0}, Quat::Identity(), {2, 2, 1});
    s.color = {1, 1, 1, 0.5f};
    frame.sprites.push_back(s);
    SpriteItem behind = s;
    behind.world = Mat4::TRS({0, 0, 1}, Quat::Identity(), {4, 4, 1});
    behind.color = {1, 0, 0, 1};
    frame.sprites.push_back(behind); // submitted last, drawn first: it is farther
    Draw();
    Pixel p = AtWorld({0, 0, 0});
    EXPECT_NEAR(p.r, 255, 2);
    EXPECT_NEAR(p.g, 128, 3);
    EXPECT_EQ(p.a, 255);
}

TEST_F(GlBackendTest, DebugLinesShowOnlyWithTheOverlay) {
    for (int i = -5; i <= 5; ++i)
        frame.debugLines.push_back({{-3, float(i) * 0.01f, 0}, {3, float(i) * 0.01f, 0}, Rgba{1, 1, 0, 1}});
    Draw();
    EXPECT_EQ(AtWorld({0, 0, 0}).r, 0);
    frame.debugOverlay = true;
    Draw();
    Pixel p = AtWorld({0, 0, 0});
    EXPECT_GT(p.r, 200);
    EXPECT_GT(p.g, 200);
}

TEST_F(GlBackendTest, ScreenshotIsAPngWithTheTopRowFirst) {
    UiItem top;
    top.min = {0, kH - 10};
    top.max = {kW, kH};
    top.color = {0, 1, 0, 1};
    frame.ui.push_back(top);
    Draw();
    std::string path = ::testing::TempDir() + "/shot_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(backend->Screenshot(path));
    int w = 0, h = 0, n = 0;
    stbi_uc* img = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(img[1], 255); // first PNG row: the green band at the top of the screen
    EXPECT_EQ(img[(static_cast<std::size_t>(h - 1) * static_cast<std::size_t>(w)) * 4 + 1], 0);
    stbi_image_free(img);
    std::remove(path.c_str());
    EXPECT_FALSE(backend->Screenshot("/nonexistent-dir/shot.png"));
}

TEST_F(GlBackendTest, ResizeChangesTheTargetAndKeepsDrawing) {
    backend->Resize(100, 60);
    EXPECT_EQ(backend->TargetSize(), (Vec2{100, 60}));
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    EXPECT_FALSE(backend->ReadPixels(px, w, h)); // nothing drawn at the new size yet
    frame.clearColor = {0, 0, 1, 1};
    backend->Render(frame);
    ASSERT_TRUE(backend->ReadPixels(px, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
    EXPECT_EQ(px[2], 255);
}

// Scene files give meshes as vertex lists; replacing one by name must reach the GPU.
TEST_F(GlBackendTest, CustomMeshesDrawAndAreUploadedAgainWhenReplaced) {
    MeshLibrary lib;
    GlRenderBackend custom(*window, &lib);
    MeshId tri = lib.Add("wedge", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}); // wound away from the camera
    frame.meshes.push_back({tri, Mat4::Identity(), Rgba{0, 0, 1, 1}});
    auto draw = [&] {
        custom.Render(frame);
        int w = 0, h = 0;
        ASSERT_TRUE(custom.ReadPixels(pixels, w, h));
    };
    draw();
    EXPECT_GT(AtWorld({0, -0.5f, 0}).b, 50); // double-sided: seen whatever its winding
    EXPECT_EQ(AtWorld({1.4f, -0.5f, 0}).b, 0);
    lib.Add("wedge", {{1, -1, 0}, {1.8f, -1, 0}, {1.4f, 1, 0}});
    draw();
    EXPECT_EQ(AtWorld({0, -0.5f, 0}).b, 0);
    EXPECT_GT(AtWorld({1.4f, -0.5f, 0}).b, 50);
}

TEST_F(GlBackendTest, LoadedTexturesTintSprites) {
    const std::uint8_t texel[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    TextureId id = backend->AddTexture(2, 2, texel);
    EXPECT_GE(id, textures::kFirstLoaded);
    SpriteItem s;
    s.world = Mat4::Identity();
    s.texture = id;
    s.color = {1, 1, 1, 1};
    frame.sprites.push_back(s);
    Draw();
    Pixel p = AtWorld({0, 0, 0});
    EXPECT_EQ(p.r, 0);
    EXPECT_GT(p.g, 250);
    EXPECT_EQ(backend->LoadTexture("/nonexistent.png"), textures::kWhite);
}

// --- The look: anti-aliasing, shadows, silhouettes, sky, viewport, text, rounded rectangles

// Pixels strictly between the background (0) and full white (255) in red.
int CountMixed(const std::vector<std::uint8_t>& px, int lo = 20, int hi = 235) {
    int n = 0;
    for (std::size_t i = 0; i < px.size(); i += 4)
        n += px[i] > lo && px[i] < hi;
    return n;
}

// A white square turned on black: its edges come out with in-between shades under
// multisampling and under the supersampled fallback that a driver without multisampling
// gets, and with none when smoothing is off.
TEST_F(GlBackendTest, EdgesAreSmoothedByMultisamplingOrItsFallback) {
    SpriteItem s;
    s.world = Mat4::TRS({0, 0, 0}, Quat::FromEuler(0, 0, 20), {2, 2, 1});
    s.color = Rgba::White();
    frame.sprites.push_back(s);
    GlRenderOptions msaa, noSamples, off;
    noSamples.sampleLimit = 0; // as a driver that offers no multisampling
    off.antiAliasing = AntiAliasing::Off;
    struct Case {
        const char* name;
        GlRenderOptions options;
        bool smoothed;
    } cases[] = {{"multisampling", msaa, true}, {"no driver samples", noSamples, true}, {"off", off, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlRenderBackend b(*window, c.options);
        b.Render(frame);
        int w = 0, h = 0;
        ASSERT_TRUE(b.ReadPixels(pixels, w, h));
        if (c.smoothed) {
            EXPECT_NE(b.antiAliasing(), AntiAliasing::Off) << b.Describe();
            EXPECT_GT(CountMixed(pixels), 150);
        } else {
            EXPECT_EQ(b.antiAliasing(), AntiAliasing::Off);
            EXPECT_EQ(CountMixed(pixels), 0);
        }
        EXPECT_GT(AtWorld({0, 0, 0}).r, 250); // the middle is solid either way
    }
    GlRenderBackend fallback(*window, noSamples);
    EXPECT_EQ(fallback.antiAliasing(), AntiAliasing::Supersample);
    EXPECT_EQ(fallback.samples(), 1);
}

// A cube over a floor, seen from straight above, lit from the left: its shadow falls to the
// right with a soft edge, and the floor on the left stays lit; with the frame's shadows off
// both sides are alike. The floor itself casts nothing.
TEST_F(GlBackendTest, ACubeCastsASoftShadowOnTheFloorOnTheLightsFarSide) {
    frame.camera.position = {0, 9, 0};
    frame.camera.rotation = Quat::FromEuler(90, 0, 0);
    frame.light.direction = {1, -1, 0};
    frame.light.ambient = frame.light.groundAmbient = {0.3f, 0.3f, 0.3f, 1};
    frame.light.shadows = true;
    MeshInstance floor{
        meshes::kCube, Mat4::TRS({0, -0.1f, 0}, Quat::Identity(), {12, 0.2f, 12}), {0.8f, 0.8f, 0.8f, 1}};
    floor.castShadows = false;
    frame.meshes.push_back(floor);
    frame.meshes.push_back(
        {meshes::kCube, Mat4::TRS({0, 1.5f, 0}, Quat::Identity(), Vec3::One()), {0.9f, 0.2f, 0.2f, 1}});
    Draw();
    const int shaded = AtWorld({1.6f, 0, 0}).g, lit = AtWorld({-1.6f, 0, 0}).g;
    EXPECT_LT(shaded, lit * 0.6) << shaded << " vs " << lit;
    EXPECT_EQ(backend->Stats().shadowCasters, 1u);
    // Across the shadow's far edge (x = 2.5) the floor goes from dark to lit by degrees.
    int between = 0;
    for (float x = 2.2f; x <= 2.8f; x += 0.02f) {
        int g = AtWorld({x, 0, 0}).g;
        between += g > shaded + 8 && g < lit - 8;
    }
    EXPECT_GE(between, 2) << "a hard shadow edge";

    frame.light.shadows = false;
    Draw();
    EXPECT_NEAR(AtWorld({1.6f, 0, 0}).g, AtWorld({-1.6f, 0, 0}).g, 2);
    EXPECT_EQ(backend->Stats().shadowCasters, 0u);
}

// A silhouette marks a mesh apart: a rim of its colour just outside the mesh's edge.
TEST_F(GlBackendTest, AnOutlinedMeshHasARimOfTheOutlineColour) {
    MeshInstance cube{meshes::kCube, Mat4::Identity(), {0.1f, 0.3f, 0.9f, 1}};
    frame.meshes.push_back(cube);
    Draw();
    EXPECT_EQ(AtWorld({0.56f, 0, -0.5f}).r, 0);
    frame.meshes[0].outlineColor = {1, 1, 0, 1};
    frame.meshes[0].outlineWidth = 0.12f;
    Draw();
    Pixel rim = AtWorld({0.56f, 0, -0.5f});
    EXPECT_GT(rim.r, 200);
    EXPECT_GT(rim.g, 200);
    EXPECT_LT(rim.b, 60);
    EXPECT_LT(AtWorld({0.3f, 0, -0.5f}).r, 100) << "the rim stays outside the mesh";
    EXPECT_EQ(backend->Stats().outlines, 1u);
}

// The sky runs from its bottom colour to its top one behind the scene, and only inside the
// camera's viewport; the screen UI still covers the whole target.
TEST_F(GlBackendTest, TheSkyAndTheSceneStayInsideTheCameraViewport) {
    frame.sky = {true, {1, 0, 0, 1}, {0, 0, 1, 1}};
    frame.camera.viewportMax = {1, 0.75f};
    SpriteItem wall; // fills the whole view
    wall.world = Mat4::TRS({0, 0, 2}, Quat::Identity(), {40, 40, 1});
    wall.color = {0, 1, 0, 0.5f};
    frame.sprites.push_back(wall);
    UiItem band;
    band.min = {0, kH * 0.75f};
    band.max = {kW, static_cast<float>(kH)};
    band.color = {1, 1, 1, 1};
    frame.ui.push_back(band);
    Draw();
    const Pixel low = At(5, 3), high = At(5, static_cast<int>(kH * 0.75f) - 3);
    EXPECT_GT(low.b, high.b) << "bluer at the bottom";
    EXPECT_GT(high.r, low.r) << "redder at the top";
    EXPECT_GT(low.g, 100) << "the scene is drawn in the viewport";
    const Pixel above = At(5, kH - 10);
    EXPECT_EQ(above.r + above.g + above.b, 3 * 255) << "the band above is UI only";
}

// Distance-field text: edges are smoothed, an outline rims the glyphs, and nothing of a
// glyph's box shows beyond the glyph and its outline.
TEST_F(GlBackendTest, TextEdgesAreSmoothOutlinedAndFreeOfBoxes) {
    frame.clearColor = {0.5f, 0.5f, 0.5f, 1};
    UiItem label;
    label.kind = UiItem::Kind::Text;
    label.text = frame.AddString("I");
    label.min = {0, 0};
    label.max = {kW, kH};
    label.fontSize = 200;
    label.color = Rgba::White();
    frame.ui.push_back(label);
    Draw();
    int mixed = 0, white = 0, dark = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        mixed += pixels[i] > 135 && pixels[i] < 245;
        white += pixels[i] >= 245;
        dark += pixels[i] < 120;
    }
    EXPECT_GT(white, 2000);
    EXPECT_GT(mixed, 100) << "glyph edges are not smoothed";
    EXPECT_EQ(dark, 0);
    // The glyph's quad reaches past the ink by the field's margin; its corners are background.
    std::vector<GlyphQuad> quads;
    test::TestFont().Layout("I", 200, TextAlign::Center, {0, 0}, {kW, kH}, quads);
    ASSERT_EQ(quads.size(), 1u);
    Pixel corner = At(static_cast<int>(quads[0].x0) + 2, static_cast<int>(quads[0].y0) + 2);
    EXPECT_EQ(corner.r, 128);
    EXPECT_EQ(corner.g, 128);

    frame.ui[0].outlineColor = Rgba::Black();
    frame.ui[0].outlineWidth = 0.06f;
    Draw();
    dark = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        dark += pixels[i] < 40;
    EXPECT_GT(dark, 500) << "no outline around the glyph";
    corner = At(static_cast<int>(quads[0].x0) + 2, static_cast<int>(quads[0].y0) + 2);
    EXPECT_EQ(corner.r, 128) << "the outline stays around the glyph";
}

TEST_F(GlBackendTest, RoundedRectanglesLeaveTheirCornersOut) {
    UiItem r;
    r.min = {20, 20};
    r.max = {220, 140};
    r.color = Rgba::White();
    r.cornerRadius = 40;
    frame.ui.push_back(r);
    Draw();
    EXPECT_EQ(At(23, 23).r, 0);
    EXPECT_EQ(At(217, 137).r, 0);
    EXPECT_EQ(At(120, 80).r, 255);
    EXPECT_EQ(At(22, 80).r, 255) << "the straight edges run their full length";
    EXPECT_EQ(At(120, 22).r, 255);
}

} // namespace
} // namespace sc
