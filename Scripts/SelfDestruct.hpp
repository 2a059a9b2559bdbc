// Removes its object a while after it starts: `selfDestructDelay` seconds of game time after
// its first frame begins (so the wait stands still while the time scale is 0).
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class SelfDestruct : public Behaviour {
    SC_COMPONENT(SelfDestruct, Behaviour)
public:
    static void Reflect(TypeBuilder<SelfDestruct>& t);

    /// Seconds of game time.
    float selfDestructDelay = 5;

    void Start() override;

private:
    /// Called by name, `selfDestructDelay` after start-up.
    void DestroyObject();
};

} // namespace sc
