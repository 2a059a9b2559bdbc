// Breaks the player's cube apart when an attempt ends.
//
// Only the type exists so far: the numbered cubes and the player's cube hold references to
// it in their scene data, and those references keep their proper type from the start. Its
// fields and operations are not built yet.
#pragma once

#include "platform/core/GameObject.hpp"

namespace sc {

class Explosion : public Behaviour {
    SC_COMPONENT(Explosion, Behaviour)
public:
    static void Reflect(TypeBuilder<Explosion>&) {}
};

} // namespace sc
