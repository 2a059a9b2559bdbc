// Font atlas of signed distance fields baked with stb_truetype, packed with stb_rect_pack,
// and text layout over it.
#include "platform/render/FontAtlas.hpp"

#include "platform/core/Runner.hpp"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sc {

namespace {

struct Range {
    std::uint32_t first, count;
};
// Printable ASCII, Latin-1 supplement, the Russian alphabet, and the few symbols the HUD
// and the overlay show (bullet, arrows, circled arrow, stars, pointing hand, notes, check and
// cross marks).
constexpr std::array<Range, 10> kRanges{{{32, 95},
                                         {160, 96},
                                         {0x400, 96},
                                         {0x2022, 1},
                                         {0x2190, 4},
                                         {0x21BB, 1},
                                         {0x2605, 2},
                                         {0x261D, 1},
                                         {0x266A, 2},
                                         {0x2713, 4}}};

// Distance-field encoding: 128 on the outline, one step of kDistanceStep per bake pixel,
// reaching 0 at kPadding pixels outside, where each glyph's box ends.
constexpr int kPadding = 8;
constexpr unsigned char kOnEdge = 128;
constexpr float kDistanceStep = 128.0f / kPadding;
// Empty texels between packed glyphs, so that sampling one glyph never reads its neighbour.
constexpr int kGap = 2;

// Decodes one UTF-8 code point at text[i], advancing i; malformed bytes give U+FFFD.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) return c;
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0) return 0xfffd;
    std::uint32_t cp = c & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0xfffd;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3f);
    }
    return cp;
}

struct Glyph {
    float advance = 0;      // bake pixels
    int x = 0, y = 0;       // atlas texel of the box's top-left
    int w = 0, h = 0;       // box in texels (0: nothing to draw, such as a space)
    int xoff = 0, yoff = 0; // box's top-left from the pen on the baseline, y down
    bool present = false;   // the font has this character
};

} // namespace

struct FontAtlas::Impl {
    std::vector<Glyph> glyphs; // ranges back to back
    float bakeHeight = 48;
    float ascent = 0, descent = 0, lineGap = 0; // pixels at bakeHeight, y up (descent < 0)

    const Glyph* Find(std::uint32_t cp) const {
        std::size_t base = 0;
        for (const Range& r : kRanges) {
            if (cp >= r.first && cp < r.first + r.count) {
                const Glyph& g = glyphs[base + (cp - r.first)];
                return g.present ? &g : nullptr;
            }
            base += r.count;
        }
        return nullptr;
    }
    const Glyph& FindOrFallback(std::uint32_t cp) const {
        const Glyph* g = Find(cp);
        return g ? *g : *Find('?');
    }
};

FontAtlas::FontAtlas(const std::string& ttfPath, float bakePixelHeight) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(ttfPath, std::ios::binary);
    if (!in) throw std::runtime_error("font file '" + ttfPath + "' cannot be read");
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        throw std::runtime_error("font file '" + ttfPath + "' is not a TrueType font");
    Impl& f = *impl_;
    f.bakeHeight = bakePixelHeight;
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
    f.ascent = static_cast<float>(asc) * scale;
    f.descent = static_cast<float>(desc) * scale;
    f.lineGap = static_cast<float>(gap) * scale;

    // Every glyph's field first, then one packing of them all.
    struct Baked {
        unsigned char* field = nullptr;
    };
    std::vector<Baked> baked;
    std::vector<stbrp_rect> rects;
    for (const Range& r : kRanges) {
        for (std::uint32_t k = 0; k < r.count; ++k) {
            const int cp = static_cast<int>(r.first + k);
            Glyph& g = f.glyphs.emplace_back();
            Baked& b = baked.emplace_back();
            const int index = stbtt_FindGlyphIndex(&info, cp);
            if (index == 0 && cp != ' ') continue; // not in the font: drawn as '?'
            g.present = true;
            int advance, bearing;
            stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
            g.advance = static_cast<float>(advance) * scale;
            b.field = stbtt_GetGlyphSDF(&info, scale, index, kPadding, kOnEdge, kDistanceStep, &g.w, &g.h,
                                        &g.xoff, &g.yoff);
            if (!b.field) {
                g.w = g.h = 0; // an empty glyph: advance only
                continue;
            }
            stbrp_rect rect{};
            rect.id = static_cast<int>(f.glyphs.size() - 1);
            rect.w = g.w + kGap;
            rect.h = g.h + kGap;
            rects.push_back(rect);
        }
    }
    auto freeFields = [&] {
        for (Baked& b : baked)
            if (b.field) stbtt_FreeSDF(b.field, nullptr);
    };
    if (!f.Find('?')) {
        freeFields();
        throw std::runtime_error("font file '" + ttfPath + "' has no '?' to stand for missing characters");
    }

    bool packed = false;
    for (int attempt = 0; attempt < 4 && !packed; ++attempt) {
        width_ = 1024 << (attempt / 2);
        height_ = 1024 << ((attempt + 1) / 2);
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(width_));
        stbrp_context pack;
        stbrp_init_target(&pack, width_, height_, nodes.data(), static_cast<int>(nodes.size()));
        for (stbrp_rect& r : rects)
            r.was_packed = 0;
        packed = stbrp_pack_rects(&pack, rects.data(), static_cast<int>(rects.size())) != 0;
    }
    if (!packed) {
        freeFields();
        throw std::runtime_error("font file '" + ttfPath + "': glyphs do not fit in the atlas");
    }
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    for (const stbrp_rect& r : rects) {
        Glyph& g = f.glyphs[static_cast<std::size_t>(r.id)];
        g.x = r.x;
        g.y = r.y;
        const unsigned char* src = baked[static_cast<std::size_t>(r.id)].field;
        for (int row = 0; row < g.h; ++row)
            std::copy_n(src + static_cast<std::size_t>(row * g.w), g.w,
                        pixels_.begin() + static_cast<std::ptrdiff_t>((g.y + row) * width_ + g.x));
    }
    freeFields();
}

FontAtlas::~FontAtlas() = default;

namespace {
// The runner's atlas, as one of its systems: baked when first asked for, gone with the runner.
struct FontSystem final : EngineSystem {
    std::unique_ptr<FontAtlas> atlas;
};
} // namespace

const FontAtlas& FontAtlas::Of(Runner& runner) {
    FontSystem& s = runner.System<FontSystem>();
    if (!s.atlas) s.atlas = std::make_unique<FontAtlas>();
    return *s.atlas;
}

float FontAtlas::OutlineField(float fractionOfLineHeight) const {
    float field = fractionOfLineHeight * impl_->bakeHeight * kDistanceStep / 255.0f;
    // The field runs out at the glyph box's edge (0.5 below the outline): keep a margin so
    // that the outline's own soft edge fits too.
    return std::clamp(field, 0.0f, 0.42f);
}

float FontAtlas::Margin(float size) const {
    return static_cast<float>(kPadding) * size / impl_->bakeHeight;
}

Vec2 FontAtlas::Measure(std::string_view text, float size) const {
    float s = size / impl_->bakeHeight;
    float lineWidth = 0, maxWidth = 0;
    int lines = 1;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = NextCodePoint(text, i);
        if (cp == '\n') {
            maxWidth = std::max(maxWidth, lineWidth);
            lineWidth = 0;
            ++lines;
            continue;
        }
        lineWidth += impl_->FindOrFallback(cp).advance * s;
    }
    maxWidth = std::max(maxWidth, lineWidth);
    float lineHeight = (impl_->ascent - impl_->descent + impl_->lineGap) * s;
    float height = (impl_->ascent - impl_->descent) * s + static_cast<float>(lines - 1) * lineHeight;
    return {maxWidth, height};
}

std::size_t FontAtlas::Layout(std::string_view text, float size, TextAlign anchor, Vec2 rectMin, Vec2 rectMax,
                              std::vector<GlyphQuad>& out) const {
    const Impl& f = *impl_;
    float s = size / f.bakeHeight;
    float lineHeight = (f.ascent - f.descent + f.lineGap) * s;
    Vec2 block = Measure(text, size);

    int a = static_cast<int>(anchor);
    int column = a % 3, row = a / 3; // column: left/centre/right; row: upper/middle/lower
    float top = row == 0   ? rectMax.y
                : row == 1 ? (rectMin.y + rectMax.y + block.y) * 0.5f
                           : rectMin.y + block.y;
    float baseline = top - f.ascent * s;
    const float invW = 1.0f / static_cast<float>(width_), invH = 1.0f / static_cast<float>(height_);

    std::size_t start = out.size();
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        float width = Measure(line, size).x;
        float x = column == 0   ? rectMin.x
                  : column == 1 ? (rectMin.x + rectMax.x - width) * 0.5f
                                : rectMax.x - width;
        for (std::size_t i = 0; i < line.size();) {
            const Glyph& g = f.FindOrFallback(NextCodePoint(line, i));
            if (g.w > 0 && g.h > 0) {
                // The quad covers the whole field, padding included, so outlines have room;
                // stb's offsets are y-down from the baseline, layout space is y-up.
                GlyphQuad q;
                q.x0 = x + static_cast<float>(g.xoff) * s;
                q.x1 = x + static_cast<float>(g.xoff + g.w) * s;
                q.y0 = baseline - static_cast<float>(g.yoff + g.h) * s;
                q.y1 = baseline - static_cast<float>(g.yoff) * s;
                q.u0 = static_cast<float>(g.x) * invW;
                q.u1 = static_cast<float>(g.x + g.w) * invW;
                q.v0 = static_cast<float>(g.y + g.h) * invH; // bottom edge
                q.v1 = static_cast<float>(g.y) * invH;       // top edge
                out.push_back(q);
            }
            x += g.advance * s;
        }
        baseline -= lineHeight;
        lineStart = lineEnd + 1;
    }
    return out.size() - start;
}

} // namespace sc
