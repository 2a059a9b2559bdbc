// Layout math of the screen UI, free of scene objects: the scale of a canvas that follows
// the screen, and the pixel rectangle of an element from its anchors, pivot, size and
// offset inside its parent's rectangle.
//
// Canvas units are pixels of the reference screen (1080 x 1920 by default); the scale
// factor turns them into pixels of the actual screen, origin bottom-left, y up.
#pragma once

#include "platform/core/Math.hpp"

namespace sc {

struct PixelRect {
    Vec2 min, max;
    Vec2 Size() const { return max - min; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// Scale from canvas units to screen pixels: the geometric blend of the width ratio and the
/// height ratio, `match` 0 following width, 1 following height. Screen and reference sizes
/// must be positive.
float CanvasScaleFactor(Vec2 screenSize, Vec2 designSize, float match);

/// Placement of one element in canvas-unit terms.
struct UiPlacement {
    Vec2 anchorMin{0.5f, 0.5f}; ///< Fractions of the parent rectangle.
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f}; ///< Fraction of the element's own rectangle.
    Vec2 size{100, 100};    ///< Size beyond the anchor box, canvas units.
    Vec2 offset;            ///< Pivot offset from its anchor point, canvas units.
    Vec2 scale{1, 1};       ///< The element's own scale, about its pivot.
};

/// Pixel rectangle of an element in `parent` (pixels), with `unitScale` pixels per canvas
/// unit along x and y (the canvas scale times the ancestors' scales). A negative scale
/// flips the rectangle; the result is always ordered (min <= max).
PixelRect PlaceRect(const PixelRect& parent, const UiPlacement& p, Vec2 unitScale);

} // namespace sc
