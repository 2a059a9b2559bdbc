// UI layout math.
#include "platform/ui/UiLayout.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

float CanvasScaleFactor(Vec2 screenSize, Vec2 designSize, float match) {
    // Blending in log space keeps the scale symmetric: a screen twice as wide and half as
    // tall as the reference gives 1 at match 0.5.
    float logW = std::log2(screenSize.x / designSize.x);
    float logH = std::log2(screenSize.y / designSize.y);
    float m = std::clamp(match, 0.0f, 1.0f);
    return std::exp2(logW + (logH - logW) * m);
}

PixelRect PlaceRect(const PixelRect& parent, const UiPlacement& p, Vec2 unitScale) {
    Vec2 ps = parent.Size();
    Vec2 boxMin{parent.min.x + ps.x * p.anchorMin.x, parent.min.y + ps.y * p.anchorMin.y};
    Vec2 boxMax{parent.min.x + ps.x * p.anchorMax.x, parent.min.y + ps.y * p.anchorMax.y};
    Vec2 size{boxMax.x - boxMin.x + p.size.x * unitScale.x, boxMax.y - boxMin.y + p.size.y * unitScale.y};
    Vec2 pivotPos{boxMin.x + (boxMax.x - boxMin.x) * p.pivot.x + p.offset.x * unitScale.x,
                  boxMin.y + (boxMax.y - boxMin.y) * p.pivot.y + p.offset.y * unitScale.y};
    Vec2 a{pivotPos.x - size.x * p.pivot.x * p.scale.x, pivotPos.y - size.y * p.pivot.y * p.scale.y};
    Vec2 b{pivotPos.x + size.x * (1 - p.pivot.x) * p.scale.x,
           pivotPos.y + size.y * (1 - p.pivot.y) * p.scale.y};
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

} // namespace sc
