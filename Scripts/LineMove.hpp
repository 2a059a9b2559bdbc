// A behaviour kept for scenes that name it: it has no fields, and its steps (before the
// first frame and every frame) do nothing.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class LineMove : public Behaviour {
    SC_COMPONENT(LineMove, Behaviour)
public:
    static void Reflect(TypeBuilder<LineMove>&) {}
    void Start() override {}
    void Update() override {}
};

} // namespace sc
