/*
 * Draws a marker for its object. Two hooks lead to the same Draw, and each tests callMode for a
 * different value, so no setting draws from both.
 */
#include "Scripts/Utilites/GizmoDrawer.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::CallModes>() {
    // The numbers repeat the enumerators' values in the header, so the two have to change
    // together.
    static const EnumInfo info{{{"OnSelected", 0}, {"Always", 1}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::Shapes>() {
    static const EnumInfo info{{{"Cube", 0}, {"Sphere", 1}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::Styles>() {
    static const EnumInfo info{{{"Solid", 0}, {"Wired", 1}}};
    return info;
}

void GizmoDrawer::Reflect(TypeBuilder<GizmoDrawer>& t) {
    t.Field("callMode", &GizmoDrawer::callMode)
        .Field("drawForward", &GizmoDrawer::drawForward)
        .Field("color", &GizmoDrawer::color)
        .Field("shape", &GizmoDrawer::shape)
        .Field("style", &GizmoDrawer::style);
}

void GizmoDrawer::DrawDebugShapes() {
    if (callMode == CallModes::Always) Draw();
}

void GizmoDrawer::DrawDebugShapesSelected() {
    if (callMode == CallModes::OnSelected) Draw();
}

void GizmoDrawer::Draw() {
    const Transform& t = transform();
    const Vec3 at = t.position();
    // None of the draw calls below takes a colour, so it is set before them.
    DebugShapes::SetColor(color);
    if (drawForward) DebugShapes::DrawLine(at, at + t.forward());
    // Two tests rather than one and its negation: a style outside both values leaves both false,
    // and then only the forward line can appear.
    const bool wired = style == Styles::Wired, solid = style == Styles::Solid;
    if (shape == Shapes::Sphere) {
        if (wired) DebugShapes::DrawWireSphere(at, t.localScale().x);
        if (solid) DebugShapes::DrawSphere(at, t.localScale().x);
    } else if (shape == Shapes::Cube) {
        if (wired) DebugShapes::DrawWireCube(at, t.localScale());
        if (solid) DebugShapes::DrawCube(at, t.localScale());
    }
}

} // namespace sc
