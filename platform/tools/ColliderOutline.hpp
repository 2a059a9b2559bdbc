// The outline of one collider as debug shapes: the debug overlay draws every collider so, the
// inspector the selected object's.
#pragma once

#include "platform/render/RenderFrame.hpp"

namespace sc {

class SceneObject;
class Component;

/// Adds the outline of `c`, a component of `g`, to the frame when it is a 3D collider taking
/// part or an enabled 2D collider: its box or sphere as placed in the world, other shapes as
/// their world box. True when an outline was added.
bool AddColliderOutline(const SceneObject& g, const Component& c, RenderFrame& f, Rgba solid, Rgba trigger);

} // namespace sc
