// A marker behaviour of the scene-simulation demos: it has no fields and does no work.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Shooter : public Behaviour {
    SC_COMPONENT(Shooter, Behaviour)
public:
    static void Reflect(TypeBuilder<Shooter>&) {}
};

} // namespace sc
