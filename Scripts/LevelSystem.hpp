// Keeps the stored level and moves the game from scene to scene.
//
// Only the type exists so far: the numbered cubes and the player's cube hold references to
// it in their scene data, and those references keep their proper type from the start. Its
// fields and operations are not built yet.
#pragma once

#include "platform/core/GameObject.hpp"

namespace sc {

class LevelSystem : public Behaviour {
    SC_COMPONENT(LevelSystem, Behaviour)
public:
    static void Reflect(TypeBuilder<LevelSystem>&) {}
};

} // namespace sc
