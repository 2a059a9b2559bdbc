// A behaviour kept for scenes that name it: it has no fields, and its every-frame step does
// nothing.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class LineRendererMove : public Behaviour {
    SC_COMPONENT(LineRendererMove, Behaviour)
public:
    static void Reflect(TypeBuilder<LineRendererMove>&) {}
    void Update() override {}
};

} // namespace sc
