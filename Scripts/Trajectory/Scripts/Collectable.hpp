// A marker behaviour of the scene-simulation demos: it has no fields and does no work.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Collectable : public Behaviour {
    SC_COMPONENT(Collectable, Behaviour)
public:
    static void Reflect(TypeBuilder<Collectable>&) {}
};

} // namespace sc
