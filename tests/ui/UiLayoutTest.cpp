/*
 * Checks two UI layout calculations as plain functions, with no scene or runner. CanvasScaleFactor
 * turns a screen size into pixels per canvas unit, and PlaceRect uses such a factor to place an
 * element inside a parent's pixel rectangle. Each test walks a table and traces its rows, so a
 * failure names the case.
 */
#include "platform/ui/UiLayout.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(UiLayout, CanvasScaleFollowsWidthHeightOrTheirBlend) {
    struct Case {
        Vec2 screen;
        float match, scale;
    };
    // Match 0 takes the width ratio and match 1 the height ratio; between them the blend is
    // geometric. 540 x 1920 has ratios 0.5 and 1, so match 0.5 gives sqrt(0.5), about 0.707, not
    // 0.75.
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1.0f}, {{540, 960}, 0.5f, 0.5f},
        {{540, 960}, 0.0f, 0.5f},   {{540, 1920}, 0.0f, 0.5f},
        {{540, 1920}, 1.0f, 1.0f},  {{540, 1920}, 0.5f, std::sqrt(0.5f)},
        {{2160, 960}, 0.5f, 1.0f},  {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
        {{540, 960}, 7.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        EXPECT_NEAR(CanvasScaleFactor(c.screen, {1080, 1920}, c.match), c.scale, 1e-5f);
    }
}

TEST(UiLayout, PlaceRectFromAnchorsPivotSizeOffsetAndScale) {
    const PixelRect parent{{0, 0}, {540, 960}};
    struct Case {
        const char* name;
        UiPlacement p;
        Vec2 unit;
        PixelRect expected;
    };
    UiPlacement centred;
    UiPlacement stretch;
    stretch.anchorMin = {0, 0};
    stretch.anchorMax = {1, 1};
    stretch.size = {-40, -20}; // 20 and 10 units of margin on each side
    UiPlacement topBar;
    topBar.anchorMin = {0, 1};
    topBar.anchorMax = {1, 1};
    topBar.pivot = {0.5f, 1};
    topBar.size = {0, 160};
    UiPlacement corner;
    corner.anchorMin = corner.anchorMax = {0, 0};
    corner.pivot = {0, 0};
    corner.size = {200, 100};
    corner.offset = {30, 40};
    UiPlacement shrunk = corner;
    shrunk.scale = {0.5f, 0};
    UiPlacement mirrored = centred;
    mirrored.scale = {-1, 1};
    // Size and offset are both multiplied by `unit`: the corner's offset {30, 40} at 0.5 puts it
    // at {15, 20}, and its 200 x 100 units become 100 x 50 pixels. A negative scale still has to
    // give min below max.
    const Case cases[] = {
        {"centred", centred, {0.5f, 0.5f}, {{245, 455}, {295, 505}}},
        {"stretch", stretch, {0.5f, 0.5f}, {{10, 5}, {530, 955}}},
        {"top bar", topBar, {0.5f, 0.5f}, {{0, 880}, {540, 960}}},
        {"corner", corner, {0.5f, 0.5f}, {{15, 20}, {115, 70}}},
        {"scaled about the pivot", shrunk, {0.5f, 0.5f}, {{15, 20}, {65, 20}}},
        {"mirrored", mirrored, {1, 1}, {{220, 430}, {320, 530}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelRect r = PlaceRect(parent, c.p, c.unit);
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f);
    }
}

} // namespace
} // namespace sc
