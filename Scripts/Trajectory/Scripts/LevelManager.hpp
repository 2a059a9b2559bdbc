// The single level manager of a scene-simulation demo. It has no work of its own: it is there
// to be the one instance of its type (a second one removes its own object).
#pragma once

#include "Scripts/Trajectory/Scripts/Utils/Singleton.hpp"

namespace sc {

class LevelManager : public Singleton<LevelManager> {
    SC_COMPONENT(LevelManager, Singleton<LevelManager>)
public:
    static void Reflect(TypeBuilder<LevelManager>&) {}
};

} // namespace sc
