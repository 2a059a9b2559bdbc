// Ends a level once its cubes are cleared.
//
// Only the type exists so far: the numbered cubes and the player's cube hold references to
// it in their scene data, and those references keep their proper type from the start. Its
// fields and operations are not built yet.
#pragma once

#include "platform/core/GameObject.hpp"

namespace sc {

class NextLevel : public Behaviour {
    SC_COMPONENT(NextLevel, Behaviour)
public:
    static void Reflect(TypeBuilder<NextLevel>&) {}
};

} // namespace sc
