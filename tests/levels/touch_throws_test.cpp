// The solved throws (tests/levels/throws/, make levels) as a finger plays them on a phone:
// every press and drag lies on the screen where a finger can touch it, clear of the edges and
// below the HUD band, on whole CSS pixels of the page the browser test plays on (360 x 640 CSS
// pixels at 1.5 device pixels each, a 540 x 960 screen), and every level is won there.
// tools/web-test plays level 1's script in Chromium, whose frames come when they come: level
// 1, where nothing moves by itself, is still won when its throws come late. (Where enemies
// patrol or the ground breaks away, a throw that comes late meets another level: a script
// holds its frames, where a player would aim afresh.)
#include "GameRun.hpp"

#include "platform/render/Camera.hpp"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace sc::test {
namespace {

// How a touch at a CSS pixel reaches the game: SDL reports it as a share of the canvas, which
// the window turns into drawable pixels from the bottom-left (platform/render/Window.cpp).
// Script pixels are on the default 1080 x 1920 screen, twice the page's drawable size.
constexpr float kPageWidth = 360, kPageHeight = 640, kPixelRatio = 1.5f;
constexpr float kScriptPerDrawable = 2;
constexpr float kDrawableHeight = kPageHeight * kPixelRatio;

Vec2 PageOf(Vec2 script) {
    const Vec2 drawable = script * (1 / kScriptPerDrawable);
    return {drawable.x / kPixelRatio, (kDrawableHeight - 1 - drawable.y) / kPixelRatio};
}
/// The page's drawable pixel (540 x 960) that the whole CSS pixel nearest `script` touches.
Vec2 TouchedOf(Vec2 script) {
    const Vec2 page = PageOf(script);
    const Vec2 whole{std::round(page.x), std::round(page.y)};
    return {whole.x * kPixelRatio, kDrawableHeight - 1 - whole.y * kPixelRatio};
}

/// Kept clear at every edge, and the HUD band at the top, as shares of the screen.
constexpr float kEdge = 0.05f, kBand = 0.12f;

/// The script as the page plays it: on whole CSS pixels, each throw after the first started
/// up to `lateFrames` later (seeded).
std::vector<Scripted> AsTouched(std::vector<Scripted> script, int lateFrames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> late(0, lateFrames);
    std::uint64_t shift = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        Scripted& s = script[i];
        if (i > 0 && s.event.type == InputEvent::Type::PointerPress)
            shift += static_cast<std::uint64_t>(late(random));
        s.frame += shift;
        s.event.position = TouchedOf(s.event.position);
    }
    return script;
}

class TouchThrows : public ::testing::TestWithParam<int> {};

TEST_P(TouchThrows, LieWhereAFingerReaches) {
    const std::vector<Scripted> script = ReadScript(ThrowsOf(GetParam()));
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.front().event.type, InputEvent::Type::PointerPress);
    EXPECT_EQ(script.back().event.type, InputEvent::Type::PointerRelease);
    for (const Scripted& s : script) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        const Vec2 p = s.event.position;
        EXPECT_TRUE(p.x >= kEdge * 1080 && p.x <= (1 - kEdge) * 1080 && p.y >= kEdge * 1920 &&
                    p.y <= (1 - kBand) * 1920)
            << "(" << p.x << ", " << p.y << ")";
    }
}

TEST_P(TouchThrows, WinTheLevelOnAPhonesPage) {
    const int k = GetParam();
    const std::vector<Scripted> script = ReadScript(ThrowsOf(k));
    for (const Scripted& s : script) {
        const Vec2 page = PageOf(s.event.position);
        EXPECT_TRUE(std::fabs(page.x - std::round(page.x)) < 1e-3f &&
                    std::fabs(page.y - std::round(page.y)) < 1e-3f)
            << "frame " << s.frame << ": (" << page.x << ", " << page.y << ") CSS px";
    }
    std::vector<std::pair<int, unsigned>> timings{{0, 0u}};
    if (k == 1) timings.insert(timings.end(), {{30, 1u}, {30, 2u}, {30, 3u}});
    for (const auto& [late, seed] : timings) {
        SCOPED_TRACE("late by up to " + std::to_string(late) + " frames, seed " + std::to_string(seed));
        GameRun run;
        Screen::SetSize(540, 960);
        run.runner.prefs.SetInt("level", k);
        run.Start(k);
        EXPECT_TRUE(run.PlayToWin(AsTouched(script, late, seed), k));
        EXPECT_EQ(run.Errors(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, TouchThrows, ::testing::Range(1, LevelCount() + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

} // namespace
} // namespace sc::test
