// Internal to prediction/: the module's class-wide state, one per running engine.
//
// It is an engine system so that it is made on first use and goes with the engine: each test's
// Runner starts the module afresh, and nothing outlives the scenes it refers to.
#pragma once

#include "platform/core/Runner.hpp"
#include "prediction/PredictionSystem.hpp"

#include <memory>

namespace sc {

struct PredictionSystem::State final : EngineSystem {
    State();

    bool prepared = false; // the load-time preparation ran

    // Made on first use of Scenes, the 2D controller first.
    std::unique_ptr<Scenes::Physics2DController> physics2D;
    std::unique_ptr<Scenes::Physics3DController> physics3D;

    Objects::Map objects;

    bool cloneFlag = false;
    std::unordered_set<std::type_index> persistentComponents;
    Clone::EvaluateComponentPersistenceDelegate evaluateComponentPersistence;

    Record::Objects::Map recordObjects;
    Record::Prefabs::Map recordPrefabs;

    Event<int> onSimulate;
};

} // namespace sc
