// A marker for its object in the debug overlay (F1): a box or a sphere, solid or wire,
// optionally with a one-unit line along the object's forward axis. It is drawn every frame
// of the overlay (`Always`) or only while its object is the selected one (`OnSelected`).
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/DebugShapes.hpp"

#include <cstdint>

namespace sc {

class GizmoDrawer : public Behaviour, public DebugShapeSource {
    SC_COMPONENT(GizmoDrawer, Behaviour)
public:
    enum class CallModes : std::int32_t { OnSelected = 0, Always = 1 };
    enum class Shapes : std::int32_t { Cube = 0, Sphere = 1 };
    enum class Styles : std::int32_t { Solid = 0, Wired = 1 };

    static void Reflect(TypeBuilder<GizmoDrawer>& t);

    CallModes callMode = CallModes::OnSelected;
    bool drawForward = false;
    Rgba color{0, 0, 1, 1};
    Shapes shape = Shapes::Cube;
    Styles style = Styles::Solid;

    void DrawDebugShapes() override;
    void DrawDebugShapesSelected() override;

private:
    /// The marker at the object's world position, sized by its local scale (a sphere's radius
    /// is the scale's x); a shape or style outside the enumerations draws no shape.
    void Draw();
};

template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::CallModes>();
template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::Shapes>();
template <>
const EnumInfo& EnumInfoOf<GizmoDrawer::Styles>();

} // namespace sc
