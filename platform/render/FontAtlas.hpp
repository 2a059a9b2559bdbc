// Font atlas and text layout: one bitmap of glyph distance fields baked with stb_truetype
// from a TrueType file (DejaVu Sans Bold by default), and the layout of UTF-8 strings into
// glyph quads.
//
// Each texel holds the distance to the glyph's outline (128 on it, more inside, falling to
// 0 a few bake pixels outside), so a shader draws edges crisp at any scale and outlines
// of a chosen width from the same texels. Glyph boxes are packed apart and are 0 at their
// borders: nothing of a box shows beyond its glyph and outline.
//
// Each runner has its atlas of the default font (Of(runner)), baked the first time it is asked
// for; backends upload the bitmap of the atlas a frame names. Layout works in any unit: `size` is the height
// of one line of text (ascent to descent) in the caller's units, x right and y up.
#pragma once

#include "platform/core/Math.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class Runner;

/// Where text sits inside its rectangle (or around its point when the rectangle is empty).
enum class TextAlign {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

/// One glyph: a rectangle in layout units and its texture coordinates in the atlas
/// (v = 0 at the first row of the bitmap).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class FontAtlas {
public:
    /// Default font file.
    static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    /// Bakes printable ASCII, Latin-1, the Russian alphabet and a few symbols from `ttfPath`
    /// at `bakePixelHeight`. Throws std::runtime_error naming the file when it cannot be read
    /// or baked.
    explicit FontAtlas(const std::string& ttfPath = kDefaultFontPath, float bakePixelHeight = 48.0f);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// The atlas of the default font of `runner`, baked on first use and gone with the runner.
    static const FontAtlas& Of(Runner& runner);

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Distance field, one byte per texel, Width() x Height(), first row first; 128 is the
    /// glyph's edge and higher values lie inside.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    /// An outline `fractionOfLineHeight` of the line height wide, in the field's units as a
    /// shader reads them (0 to 1, the edge at 0.5); limited to what the field holds.
    float OutlineField(float fractionOfLineHeight) const;
    /// Width of the field around each glyph inside its quad, at line height `size`.
    float Margin(float size) const;

    /// Appends the glyphs of UTF-8 `text` laid out with line height `size`, aligned by
    /// `anchor` inside [rectMin, rectMax]. Lines break at '\n'; unknown characters show as
    /// '?'. Returns the number of quads appended. Allocates nothing once `out` has room.
    std::size_t Layout(std::string_view text, float size, TextAlign anchor, Vec2 rectMin, Vec2 rectMax,
                       std::vector<GlyphQuad>& out) const;
    /// Width and height of the laid-out block of `text` at line height `size`.
    Vec2 Measure(std::string_view text, float size) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace sc
