// Frame description helpers.
#include "platform/render/RenderFrame.hpp"

namespace sc {

// Lines and texts refer to linePoints and chars by offset, so the lists must be emptied together.
// The library and font pointers stay set.
void RenderFrame::Clear() {
    meshes.clear();
    linePoints.clear();
    lines.clear();
    sprites.clear();
    particles.clear();
    worldTexts.clear();
    debugLines.clear();
    debugShapes.clear();
    ui.clear();
    chars.clear();
}

bool RenderFrame::HasText() const {
    if (!worldTexts.empty()) return true;
    for (const UiItem& item : ui)
        if (item.kind == UiItem::Kind::Text) return true;
    return false;
}

TextRef RenderFrame::AddString(std::string_view s) {
    // The offset is taken before appending: with 5 characters stored, "abc" gets offset 5 and
    // length 3.
    TextRef r{static_cast<std::uint32_t>(chars.size()), static_cast<std::uint32_t>(s.size())};
    chars.append(s);
    return r;
}

// The returned reference holds only until the next AddLine, which may move the list; points must
// not point into linePoints itself.
LineItem& RenderFrame::AddLine(const Vec3* points, std::size_t count) {
    LineItem& l = lines.emplace_back();
    l.firstPoint = static_cast<std::uint32_t>(linePoints.size());
    l.pointCount = static_cast<std::uint32_t>(count);
    linePoints.insert(linePoints.end(), points, points + count);
    return l;
}

} // namespace sc
