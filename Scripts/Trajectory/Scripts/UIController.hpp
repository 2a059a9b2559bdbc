// A marker behaviour of the scene-simulation demos: it has no fields and does no work.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class UIController : public Behaviour {
    SC_COMPONENT(UIController, Behaviour)
public:
    static void Reflect(TypeBuilder<UIController>&) {}
};

} // namespace sc
