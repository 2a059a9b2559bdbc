// Debug shapes for the debug overlay: lines, boxes and spheres, wire or solid, in the
// current gizmo colour. Shapes are gathered for one drawn frame; components that draw their
// own markers implement DebugShapeSource, which the renderer calls each frame while the overlay
// is shown. Timed debug lines (DevLog::DrawLine) live in the core log and are drawn with them.
#pragma once

#include "platform/core/Math.hpp"

namespace sc {

class DebugShapes {
public:
    static Rgba color();
    static void SetColor(Rgba c);
    static void DrawLine(Vec3 from, Vec3 to);
    /// Box of edge lengths `size` centred on `center`, axis-aligned.
    static void DrawWireCube(Vec3 center, Vec3 size);
    static void DrawCube(Vec3 center, Vec3 size);
    static void DrawWireSphere(Vec3 center, float radius);
    static void DrawSphere(Vec3 center, float radius);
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
