// Debug-shape calls, gathered in the render system until the next collected frame.
#include "platform/render/DebugShapes.hpp"

#include "platform/render/SceneRenderer.hpp"

namespace sc {

namespace {
void AddShape(DebugShapeKind kind, bool wire, Vec3 center, Vec3 size) {
    RenderSystem& rs = RenderSystem::Get();
    DebugShape s;
    s.kind = kind;
    s.wire = wire;
    s.center = center;
    s.size = size;
    // The colour is copied at the time of the call, so a later SetColor affects only shapes drawn
    // after it.
    s.color = rs.gizmoColor;
    rs.gizmoShapes.push_back(s);
}
} // namespace

Rgba DebugShapes::color() {
    // Reading the colour tolerates a missing render system and then answers white.
    RenderSystem* rs = RenderSystem::Find();
    return rs ? rs->gizmoColor : Rgba::White();
}
void DebugShapes::SetColor(Rgba c) {
    RenderSystem::Get().gizmoColor = c;
}
void DebugShapes::DrawLine(Vec3 from, Vec3 to) {
    RenderSystem& rs = RenderSystem::Get();
    rs.gizmoLines.push_back({from, to, rs.gizmoColor});
}
void DebugShapes::DrawWireCube(Vec3 center, Vec3 size) {
    AddShape(DebugShapeKind::Box, true, center, size);
}
void DebugShapes::DrawCube(Vec3 center, Vec3 size) {
    AddShape(DebugShapeKind::Box, false, center, size);
}
void DebugShapes::DrawWireSphere(Vec3 center, float radius) {
    // A sphere's radius goes into all three components of size. The draw list reads it back from
    // size.x as a radius, not as a diameter, unlike a box's full edge lengths.
    AddShape(DebugShapeKind::Sphere, true, center, Vec3::One() * radius);
}
void DebugShapes::DrawSphere(Vec3 center, float radius) {
    AddShape(DebugShapeKind::Sphere, false, center, Vec3::One() * radius);
}

} // namespace sc
