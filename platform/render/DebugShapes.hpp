// Debug shapes for the debug overlay: lines, boxes and spheres, wire or solid, in the
// current debug-shape colour. Shapes are gathered for one drawn frame; components that draw their
// own markers implement DebugShapeSource, which the renderer calls each frame while the overlay
// is shown. Timed debug lines (DevLog::Segment) live in the core log and are drawn with them.
#pragma once

#include "platform/core/Math.hpp"

namespace sc {

class DebugShapes {
public:
    /// Filled, or the edges only.
    enum class Style { Solid, Wire };

    static Rgba color();
    static void SetColor(Rgba c);
    static void Segment(Vec3 from, Vec3 to);
    /// Box of edge lengths `size` centred on `center`, axis-aligned.
    static void Box(Vec3 center, Vec3 size, Style style);
    static void Ball(Vec3 center, float radius, Style style);
};

/// Mixed into components that draw debug markers.
class DebugShapeSource {
public:
    virtual ~DebugShapeSource() = default;
    /// Every drawn frame while the debug overlay is shown.
    virtual void DrawDebugShapes() {}
    /// Every drawn frame while the debug overlay is shown and the object is the selected one
    /// (Selection), after every DrawDebugShapes of the frame.
    virtual void DrawDebugShapesSelected() {}
};

} // namespace sc
