// `slingcube run --screenshot` renders a level offscreen without a display and writes what a
// player sees: the player cube in its colour, marked apart by its outline, its shadow on the
// field on the side away from the light, the HUD band with nothing of the field under it,
// and text with smoothed edges. Where things are is worked out in process from the same
// scene and camera.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RenderFrame.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1080, kH = 1920;

SceneObject* FindTagged(SceneObject& g, const char* tag) {
    if (g.HasTag(tag)) return &g;
    for (auto& ch : g.children())
        if (SceneObject* f = FindTagged(*ch, tag)) return f;
    return nullptr;
}

struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

/// A PNG written by the app for `scene`, read back; pixels addressed as screen points
/// (origin bottom-left).
class Shot {
public:
    explicit Shot(const std::string& scene) {
        const fs::path file = fs::temp_directory_path() / ("sc_shot_" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(++count_) + ".png");
        const std::string cmd = "cd '" SC_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '" +
                                std::string(SC_APP_EXE) + "' run --scene '" + scene +
                                "' --frames 2 --screenshot '" + file.string() + "' >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        int n = 0;
        if (ok) img_ = stbi_load(file.string().c_str(), &w, &h, &n, 3);
        ok = ok && img_ && w == kW && h == kH;
        fs::remove(file);
    }
    ~Shot() {
        if (img_) stbi_image_free(img_);
    }
    Pixel At(int x, int y) const {
        const stbi_uc* p =
            img_ + (static_cast<std::size_t>(kH - 1 - y) * kW + static_cast<std::size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }
    Pixel At(Vec3 screen) const { return At(static_cast<int>(screen.x), static_cast<int>(screen.y)); }

    bool ok = false;
    int w = 0, h = 0;

private:
    stbi_uc* img_ = nullptr;
    static inline int count_ = 0;
};

/// Level 1 as the app draws it after two frames, and where its camera sees the player cube.
class LevelOneShot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Runner runner;
        BuildList list = BuildList::Read(SC_SOURCE_DIR "/scenes");
        list.Install(runner);
        Screen::SetSize(kW, kH);
        ASSERT_TRUE(runner.LoadSceneNow(list.IndexOf("Level 1")));
        runner.Run(2, 1.0f / 60.0f);
        SceneObject* player = nullptr;
        for (SceneObject* r : Scenes::Active().RootObjects())
            if (!player) player = FindTagged(*r, "Player");
        ASSERT_NE(player, nullptr);
        auto* renderer = player->Get<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        colour_ = renderer->MaterialColor();
        outline_ = renderer->outlineColor();
        centre_ = player->transform().position();
        half_ = player->transform().worldScale() * 0.5f;
        ASSERT_NE(Camera::Primary(), nullptr);
        camera_ = Camera::Primary()->Params();
        RenderFrame look;
        ApplySceneLook(look);
        light_ = look.light.direction.Normalized();
        shot_ = std::make_unique<Shot>("Level 1");
    }
    static void TearDownTestSuite() { shot_.reset(); }
    void SetUp() override { ASSERT_TRUE(shot_ && shot_->ok) << "no screenshot of level 1"; }

    static Vec3 ToScreen(Vec3 world) { return WorldToScreen(camera_, {kW, kH}, world); }

    static inline Rgba colour_, outline_;
    static inline Vec3 centre_, half_, light_;
    static inline CameraParams camera_;
    static inline std::unique_ptr<Shot> shot_;
};

TEST_F(LevelOneShot, ThePlayerCubeShowsInItsColour) {
    // A point on its top face, towards the far edge so that the number stays clear: the lit
    // face keeps the material's hue, each channel relative to the brightest one.
    const Pixel p = shot_->At(ToScreen(centre_ + Vec3{0, half_.y, half_.z * 0.7f}));
    const float pmax = static_cast<float>(std::max({p.r, p.g, p.b, 1}));
    const float cmax = std::max({colour_.r, colour_.g, colour_.b});
    EXPECT_NEAR(p.r / pmax, colour_.r / cmax, 0.12f) << p.r << " " << p.g << " " << p.b;
    EXPECT_NEAR(p.g / pmax, colour_.g / cmax, 0.12f) << p.r << " " << p.g << " " << p.b;
    EXPECT_NEAR(p.b / pmax, colour_.b / cmax, 0.12f) << p.r << " " << p.g << " " << p.b;
}

TEST_F(LevelOneShot, ThePlayerCubeIsMarkedByItsOutline) {
    ASSERT_GT(outline_.a, 0.5f) << "the player's cube has no outline in the scene";
    // Just beyond the left and right edges of its top face, where the field would show.
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        const Pixel rim = shot_->At(ToScreen(centre_ + Vec3{side * (half_.x + 0.03f), half_.y, 0}));
        EXPECT_NEAR(rim.r, outline_.r * 255, 40);
        EXPECT_NEAR(rim.g, outline_.g * 255, 40);
        EXPECT_NEAR(rim.b, outline_.b * 255, 40);
    }
}

TEST_F(LevelOneShot, ThePlayerCubeShadowsTheFieldAwayFromTheLight) {
    // The light travels along +x (and away from the camera), so the shadow lies right of the
    // cube; the same spot left of it is lit. Both are field, clear of the cube's outline.
    ASSERT_GT(light_.x, 0.1f);
    const float ground = centre_.y - half_.y; // the cube rests on the field
    const float gap = 0.3f;
    const Vec3 shaded{centre_.x + half_.x + gap, ground, centre_.z + 0.2f};
    const Vec3 lit{centre_.x - half_.x - gap, ground, centre_.z + 0.2f};
    // That point is in the shadow: the ray from it towards the light passes through the
    // cube's top face.
    const Vec3 top = shaded - light_ * (2 * half_.y / -light_.y);
    ASSERT_LT(std::abs(top.x - centre_.x), half_.x);
    ASSERT_LT(std::abs(top.z - centre_.z), half_.z);
    const Pixel s = shot_->At(ToScreen(shaded)), l = shot_->At(ToScreen(lit));
    EXPECT_LT(s.Sum(), l.Sum() * 0.75)
        << "shadow " << s.r << "," << s.g << "," << s.b << " lit " << l.r << "," << l.g << "," << l.b;
    EXPECT_GT(l.g, l.r) << "the lit spot is field";
}

TEST_F(LevelOneShot, TheLevelNumberIsTextWithSmoothedEdges) {
    // The number in the middle of the band: white glyph pixels, and between them and the
    // band's dark colour, shades that only smoothed edges give.
    int white = 0, between = 0;
    for (int y = kH - 220; y < kH - 80; ++y)
        for (int x = 460; x < 620; ++x) {
            const Pixel p = shot_->At(x, y);
            white += p.r > 235 && p.g > 235 && p.b > 235;
            between += p.Sum() > 3 * 90 && p.Sum() < 3 * 220;
        }
    EXPECT_GT(white, 400) << "the number is missing";
    EXPECT_GT(between, white / 20) << "hard edges";
}

// The HUD band across the top holds the caption and the buttons only: the camera draws the
// field below it, so in every level the band's empty stretches are its own colour, row after
// row, and the field reaches right up to its lower edge.
TEST(LevelShots, TheHudBandHoldsNoFieldObject) {
    const int bandBottom = static_cast<int>(0.88f * kH) + 2;
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        Shot shot("Level " + std::to_string(k));
        ASSERT_TRUE(shot.ok);
        const Pixel band = shot.At(300, kH - 4);
        EXPECT_LT(band.Sum(), 3 * 80) << "the band is dark";
        int off = 0;
        for (int y = bandBottom; y < kH; ++y)
            for (int x : {380, 440, 660, 720, 780}) // between the pause button and the sound switch
                off += std::abs(shot.At(x, y).Sum() - band.Sum()) > 6;
        EXPECT_EQ(off, 0) << "something other than the band shows in it";
        int field = 0;
        for (int x = 200; x < 880; x += 10)
            field += std::abs(shot.At(x, bandBottom - 10).Sum() - band.Sum()) > 30;
        EXPECT_GT(field, 30) << "the scene stops short of the band";
    }
}

TEST(Screenshot, OneThatCannotBeWrittenFailsTheRunAndSaysWhy) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const fs::path err = fs::temp_directory_path() / ("sc_shot_err_" + std::to_string(::getpid()) + ".txt");
    const std::string cmd =
        "cd '" SC_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '" + std::string(SC_APP_EXE) +
        "' run --frames 2 --screen 64x64 --screenshot /dev/full >/dev/null 2>'" + err.string() + "'";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("could not write the screenshot /dev/full: No space left on device"),
              std::string::npos)
        << text;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    fs::remove(err);
}

} // namespace
} // namespace sc
