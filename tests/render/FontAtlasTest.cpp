#include "platform/render/FontAtlas.hpp"
#include "tests/support/TestFont.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace sc {
namespace {

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// Where the glyphs' ink can be: the quads less the field's margin around each glyph.
Box Bounds(const std::vector<GlyphQuad>& q, float margin = 0) {
    Box b;
    for (const GlyphQuad& g : q) {
        b.x0 = std::min(b.x0, g.x0 + margin);
        b.y0 = std::min(b.y0, g.y0 + margin);
        b.x1 = std::max(b.x1, g.x1 - margin);
        b.y1 = std::max(b.y1, g.y1 - margin);
    }
    return b;
}

TEST(FontAtlas, BakesCoverageAndGlyphQuadsSampleIt) {
    const FontAtlas& f = test::TestFont();
    ASSERT_GT(f.Width(), 0);
    ASSERT_EQ(f.Pixels().size(), static_cast<std::size_t>(f.Width()) * static_cast<std::size_t>(f.Height()));
    std::vector<GlyphQuad> q;
    ASSERT_EQ(f.Layout("8", 64, TextAlign::BottomLeft, {}, {}, q), 1u);
    // The texels under the glyph's rectangle hold ink.
    const GlyphQuad& g = q[0];
    int x0 = static_cast<int>(g.u0 * static_cast<float>(f.Width()));
    int x1 = static_cast<int>(g.u1 * static_cast<float>(f.Width()));
    int y0 = static_cast<int>(g.v1 * static_cast<float>(f.Height()));
    int y1 = static_cast<int>(g.v0 * static_cast<float>(f.Height()));
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ink += f.Pixels()[static_cast<std::size_t>(y * f.Width() + x)] > 128;
    EXPECT_GT(ink, (x1 - x0) * (y1 - y0) / 5);
    // The glyph sits above the baseline (y up).
    EXPECT_GT(g.y1, g.y0);
    EXPECT_GE(g.y0, -1.0f);
}

// Each anchor puts the text block against the matching edges of its rectangle.
TEST(FontAtlas, AnchorsAlignTheBlockInsideTheRect) {
    const FontAtlas& f = test::TestFont();
    Vec2 lo{100, 200}, hi{500, 400};
    Vec2 size = f.Measure("42", 40);
    struct Case {
        TextAlign anchor;
        float left, top; // expected left edge of the advance box and top of the block
    };
    float cx = (lo.x + hi.x - size.x) / 2, cy = (lo.y + hi.y + size.y) / 2;
    const Case cases[] = {
        {TextAlign::TopLeft, lo.x, hi.y},
        {TextAlign::Top, cx, hi.y},
        {TextAlign::TopRight, hi.x - size.x, hi.y},
        {TextAlign::Left, lo.x, cy},
        {TextAlign::Center, cx, cy},
        {TextAlign::BottomRight, hi.x - size.x, lo.y + size.y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        std::vector<GlyphQuad> q;
        f.Layout("42", 40, c.anchor, lo, hi, q);
        Box b = Bounds(q, f.Margin(40));
        // Ink lies within the block, close to its edges (glyph side bearings are small).
        EXPECT_NEAR(b.x0, c.left, 6);
        EXPECT_LE(b.y1, c.top + 0.5f);
        EXPECT_GT(b.y1, c.top - 14);
        EXPECT_GE(b.y0, c.top - size.y - 0.5f);
    }
}

TEST(FontAtlas, ScalesLinearlyBreaksLinesAndReplacesUnknownCharacters) {
    const FontAtlas& f = test::TestFont();
    Vec2 small = f.Measure("123", 10), big = f.Measure("123", 30);
    EXPECT_NEAR(big.x, small.x * 3, 1e-3f);
    EXPECT_NEAR(big.y, small.y * 3, 1e-3f);

    std::vector<GlyphQuad> one, two;
    f.Layout("7", 20, TextAlign::TopLeft, {0, 0}, {100, 100}, one);
    f.Layout("7\n7", 20, TextAlign::TopLeft, {0, 0}, {100, 100}, two);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FLOAT_EQ(two[0].y1, one[0].y1);
    EXPECT_LT(two[1].y1, two[0].y0); // the second line lies wholly below the first
    EXPECT_NEAR(f.Measure("7\n7", 20).y - f.Measure("7", 20).y, 20, 5);

    // A space takes room but draws nothing; a character outside the atlas draws as '?'.
    std::vector<GlyphQuad> spaced, unknown, question;
    EXPECT_EQ(f.Layout("1 1", 20, TextAlign::BottomLeft, {}, {}, spaced), 2u);
    EXPECT_GT(f.Measure("1 1", 20).x, f.Measure("11", 20).x);
    f.Layout("\xe4\xb8\x80", 20, TextAlign::BottomLeft, {}, {}, unknown); // U+4E00
    f.Layout("?", 20, TextAlign::BottomLeft, {}, {}, question);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_FLOAT_EQ(unknown[0].u0, question[0].u0);
    // Cyrillic is in the atlas: the log's own texts can be shown.
    std::vector<GlyphQuad> cyrillic;
    f.Layout("\xd0\xa1", 20, TextAlign::BottomLeft, {}, {}, cyrillic); // U+0421
    ASSERT_EQ(cyrillic.size(), 1u);
    EXPECT_NE(cyrillic[0].u0, question[0].u0);
    // A truncated UTF-8 sequence does not read past the end.
    std::vector<GlyphQuad> broken;
    EXPECT_EQ(f.Layout("\xd0", 20, TextAlign::BottomLeft, {}, {}, broken), 1u);
}

TEST(FontAtlas, MissingFontFileNamesThePath) {
    try {
        FontAtlas f("/nonexistent/font.ttf");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttf"), std::string::npos);
    }
}

} // namespace
} // namespace sc
