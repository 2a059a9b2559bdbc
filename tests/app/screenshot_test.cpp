// `slingcube run --screenshot` renders offscreen without a display and writes what the
// camera sees: the player cube in its colour where the camera projects it, and the level
// caption's text.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
};

TEST(Screenshot, ShowsThePlayerCubeInItsColourAndTheCaptionText) {
    // Where the camera sees the player cube, worked out in process from the same scene: a
    // point on its top face, towards the far edge so that the number on the face stays clear.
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
    auto* renderer = player->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    const Rgba colour = renderer->MaterialColor();
    const Vec3 half = player->transform().worldScale() * 0.5f;
    const Vec3 onTop = player->transform().position() + Vec3{0, half.y, half.z * 0.7f};
    ASSERT_NE(Camera::Main(), nullptr);
    const Vec3 screen = Camera::Main()->WorldToScreen(onTop);

    const fs::path shot = fs::temp_directory_path() / ("sc_shot_" + std::to_string(::getpid()) + ".png");
    const std::string cmd = "cd '" SC_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '" +
                            std::string(SC_APP_EXE) + "' run --scene 'Level 1' --frames 2 --screenshot '" +
                            shot.string() + "' >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int w = 0, h = 0, n = 0;
    stbi_uc* img = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    auto at = [&](int x, int y) { // y from the bottom, as screen points are
        const stbi_uc* p =
            img + (static_cast<std::size_t>(kH - 1 - y) * kW + static_cast<std::size_t>(x)) * 3;
        return Pixel{p[0], p[1], p[2]};
    };

    // The lit face keeps the material's hue: each channel, relative to the brightest one,
    // matches the colour's own proportions.
    const Pixel p = at(static_cast<int>(screen.x), static_cast<int>(screen.y));
    const float pmax = static_cast<float>(std::max({p.r, p.g, p.b, 1}));
    const float cmax = std::max({colour.r, colour.g, colour.b});
    EXPECT_NEAR(p.r / pmax, colour.r / cmax, 0.12f) << p.r << " " << p.g << " " << p.b;
    EXPECT_NEAR(p.g / pmax, colour.g / cmax, 0.12f) << p.r << " " << p.g << " " << p.b;
    EXPECT_NEAR(p.b / pmax, colour.b / cmax, 0.12f) << p.r << " " << p.g << " " << p.b;

    // The caption at the top of the screen is dark text on the sky.
    int dark = 0;
    for (int y = kH - 220; y < kH; ++y)
        for (int x = 300; x < 780; ++x) {
            const Pixel q = at(x, y);
            dark += q.r < 90 && q.g < 90 && q.b < 110;
        }
    EXPECT_GT(dark, 300);
    stbi_image_free(img);
    fs::remove(shot);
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
