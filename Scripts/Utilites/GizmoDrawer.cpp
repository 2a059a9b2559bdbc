/*
 * Draws a debug marker for its object through two callbacks. Both compare callMode with their own
 * mode before calling Draw, so a given mode answers to just one of them. The reflected fields and
 * the name tables of the three enumerations are set up here as well.
 */
#include "Scripts/Utilites/GizmoDrawer.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::CallModes>() {
    // The numbers repeat the enumerators' values from the header, so a change there has to be made
    // here too.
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
    DebugShapes::SetColor(color);
    // Drawn before the style check, so the line appears even when no shape does.
    if (drawForward) DebugShapes::Segment(at, at + t.forward());
    // Any other style or shape value draws no shape.
    if (style != Styles::Wired && style != Styles::Solid) return;
    const auto drawn = style == Styles::Wired ? DebugShapes::Style::Wire : DebugShapes::Style::Solid;
    if (shape == Shapes::Sphere)
        DebugShapes::Ball(at, t.localScale().x, drawn);
    else if (shape == Shapes::Cube)
        DebugShapes::Box(at, t.localScale(), drawn);
}

} // namespace sc
