// Font atlas baked with stb_truetype's packer, and text layout over it.
#include "platform/render/FontAtlas.hpp"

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
    int first, count;
};
// Printable ASCII, Latin-1 supplement, Cyrillic: enough for every label and log text the
// game shows.
constexpr std::array<Range, 3> kRanges{{{32, 95}, {160, 96}, {0x400, 256}}};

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

} // namespace

struct FontAtlas::Impl {
    std::array<std::vector<stbtt_packedchar>, kRanges.size()> chars;
    float bakeHeight = 64;
    float ascent = 0, descent = 0, lineGap = 0; // pixels at bakeHeight, y up (descent < 0)

    const stbtt_packedchar* Find(std::uint32_t cp, int& rangeIndex, int& charIndex) const {
        for (std::size_t r = 0; r < kRanges.size(); ++r) {
            auto first = static_cast<std::uint32_t>(kRanges[r].first);
            if (cp >= first && cp < first + static_cast<std::uint32_t>(kRanges[r].count)) {
                rangeIndex = static_cast<int>(r);
                charIndex = static_cast<int>(cp - first);
                return &chars[r][static_cast<std::size_t>(charIndex)];
            }
        }
        return nullptr;
    }

    float Advance(std::uint32_t cp) const {
        int r, c;
        const stbtt_packedchar* pc = Find(cp, r, c);
        if (!pc) pc = Find('?', r, c);
        return pc->xadvance;
    }
};

FontAtlas::FontAtlas(const std::string& ttfPath, float bakePixelHeight) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(ttfPath, std::ios::binary);
    if (!in) throw std::runtime_error("font file '" + ttfPath + "' cannot be read");
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        throw std::runtime_error("font file '" + ttfPath + "' is not a TrueType font");
    impl_->bakeHeight = bakePixelHeight;
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
    impl_->ascent = static_cast<float>(asc) * scale;
    impl_->descent = static_cast<float>(desc) * scale;
    impl_->lineGap = static_cast<float>(gap) * scale;

    // 450 glyphs at 64 px fit in 2048 x 1024 with room to spare; grow once if a bigger bake
    // height is asked for.
    for (int attempt = 0; attempt < 3; ++attempt) {
        width_ = 2048;
        height_ = 1024 << attempt;
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, pixels_.data(), width_, height_, 0, 1, nullptr))
            throw std::runtime_error("font file '" + ttfPath + "': cannot start packing");
        stbtt_PackSetOversampling(&pack, 1, 1);
        std::array<stbtt_pack_range, kRanges.size()> ranges{};
        for (std::size_t r = 0; r < kRanges.size(); ++r) {
            impl_->chars[r].assign(static_cast<std::size_t>(kRanges[r].count), stbtt_packedchar{});
            ranges[r].font_size = bakePixelHeight;
            ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
            ranges[r].num_chars = kRanges[r].count;
            ranges[r].chardata_for_range = impl_->chars[r].data();
        }
        int ok = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
        stbtt_PackEnd(&pack);
        if (ok) return;
    }
    throw std::runtime_error("font file '" + ttfPath + "': glyphs do not fit in the atlas");
}

FontAtlas::~FontAtlas() = default;

const FontAtlas& FontAtlas::Default() {
    static const FontAtlas atlas;
    return atlas;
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
        lineWidth += impl_->Advance(cp) * s;
    }
    maxWidth = std::max(maxWidth, lineWidth);
    float lineHeight = (impl_->ascent - impl_->descent + impl_->lineGap) * s;
    float height = (impl_->ascent - impl_->descent) * s + static_cast<float>(lines - 1) * lineHeight;
    return {maxWidth, height};
}

std::size_t FontAtlas::Layout(std::string_view text, float size, TextAnchor anchor, Vec2 rectMin,
                              Vec2 rectMax, std::vector<GlyphQuad>& out) const {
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
            std::uint32_t cp = NextCodePoint(line, i);
            int r, c;
            const stbtt_packedchar* pc = f.Find(cp, r, c);
            if (!pc) pc = f.Find('?', r, c);
            if (pc->x1 > pc->x0 && pc->y1 > pc->y0) {
                // stb's offsets are y-down from the baseline; layout space is y-up.
                GlyphQuad q;
                q.x0 = x + pc->xoff * s;
                q.x1 = x + pc->xoff2 * s;
                q.y0 = baseline - pc->yoff2 * s;
                q.y1 = baseline - pc->yoff * s;
                q.u0 = static_cast<float>(pc->x0) / static_cast<float>(width_);
                q.u1 = static_cast<float>(pc->x1) / static_cast<float>(width_);
                q.v0 = static_cast<float>(pc->y1) / static_cast<float>(height_); // bottom edge
                q.v1 = static_cast<float>(pc->y0) / static_cast<float>(height_); // top edge
                out.push_back(q);
            }
            x += pc->xadvance * s;
        }
        baseline -= lineHeight;
        lineStart = lineEnd + 1;
    }
    return out.size() - start;
}

} // namespace sc
