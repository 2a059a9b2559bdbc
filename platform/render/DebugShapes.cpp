// Debug-shape calls, gathered in the render system until the next collected frame.
#include "platform/render/DebugShapes.hpp"

#include "platform/render/SceneRenderer.hpp"

namespace sc {

namespace {
// Copies the current colour into the shape, so a later SetColor changes only what is added after
// it.
void AddShape(DebugShapeKind kind, bool wire, Vec3 center, Vec3 size) {
    RenderSystem& rs = RenderSystem::Get();
    DebugShape s;
    s.kind = kind;
    s.wire = wire;
    s.center = center;
    s.size = size;
    s.color = rs.debugShapeColor;
    rs.debugShapeItems.push_back(s);
}
} // namespace

// Find may give null, so the colour can be read without a render system; white is the answer then.
Rgba DebugShapes::color() {
    RenderSystem* rs = RenderSystem::Find();
    return rs ? rs->debugShapeColor : Rgba::White();
}
void DebugShapes::SetColor(Rgba c) {
    RenderSystem::Get().debugShapeColor = c;
}
void DebugShapes::Segment(Vec3 from, Vec3 to) {
    RenderSystem& rs = RenderSystem::Get();
    rs.debugShapeLines.push_back({from, to, rs.debugShapeColor});
}
void DebugShapes::Box(Vec3 center, Vec3 size, Style style) {
    AddShape(DebugShapeKind::Box, style == Style::Wire, center, size);
}
// The size holds the radius, not the diameter: radius 2 is stored as (2, 2, 2), and
// DrawListBuilder::BuildDebug doubles x to scale a solid sphere by 4.
void DebugShapes::Ball(Vec3 center, float radius, Style style) {
    AddShape(DebugShapeKind::Sphere, style == Style::Wire, center, Vec3::One() * radius);
}

} // namespace sc
