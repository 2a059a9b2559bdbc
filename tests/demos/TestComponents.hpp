// Behaviours that only the demo tests' scenes use; registered by the program beside the game's.
#pragma once

#include "Scripts/Trajectory/Scripts/LevelManager.hpp"
#include "platform/core/SceneObject.hpp"

namespace sc::test {

/// Reads the manager from its own creation hook, before the manager's hook has run when it
/// stands further down the scene.
class EarlyReader : public Behaviour {
    SC_COMPONENT(EarlyReader, Behaviour)
public:
    static void Reflect(TypeBuilder<EarlyReader>&) {}
    LevelManager* seen = nullptr;
    void OnCreate() override { seen = &LevelManager::instance(); }
};

} // namespace sc::test
