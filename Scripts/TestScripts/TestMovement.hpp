// Moves its object in a straight line towards a target at `speed` units per second of game
// time, and lands exactly on it once within one frame's reach. A negative speed moves it away.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class TestMovement : public Behaviour {
    SC_COMPONENT(TestMovement, Behaviour)
public:
    static void Reflect(TypeBuilder<TestMovement>& t);

    Ref<Transform> target;
    /// Units per second.
    float speed = 1;

    void Update() override;
};

} // namespace sc
