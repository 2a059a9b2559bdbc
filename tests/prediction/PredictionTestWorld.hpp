// The prediction tests' fixture: the engine world (tests/support/TestWorlds.hpp) with the
// prediction module prepared, and builders for the objects the tests use. Objects are built
// inactive and activated once complete, as a scene load does, so that an original's clone
// copies everything the object carries.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sc {

// The module-internal operations that the module's tests drive directly.
struct PredictionInternals {
    static SceneObject& Retrieve(SceneObject& source, PredictionPhysicsMode mode) {
        return PredictionSystem::Clone::Retrieve(source, mode);
    }
    static void SimulateScenes(float time) { PredictionSystem::Scenes::Simulate(time); }
    static void Load(PredictionSystem::Scenes::Controller<>& controller) { controller.Load(); }
    static void ClearObjects() { PredictionSystem::Objects::Clear(); }
};

} // namespace sc

namespace sc::test {

/// The engine world with the prediction module prepared, and the objects its tests build.
class PredictionWorld : public EngineWorld {
protected:
    PredictionWorld() { PredictionSystem::Initialize(); }

    /// A static 3D ground whose top is at y = 0, taking part in prediction.
    static SceneObject& Ground() {
        return Floor([](SceneObject& g) { g.Add<PredictionObject>(); });
    }

    /// A unit dynamic box taking part in prediction.
    static SceneObject& Box(const std::string& name, Vec3 position) {
        return EngineWorld::Box(name, position, [](SceneObject& g) { g.Add<PredictionObject>(); });
    }

    /// A unit dynamic 2D box taking part in prediction.
    static SceneObject& Box2D(const std::string& name, Vec3 position) {
        return Build(name, position, [](SceneObject& g) {
            g.Add<BoxCollider2D>();
            g.Add<Body2D>();
            auto& p = g.Add<PredictionObject>();
            p.mode = PredictionPhysicsMode::Physics2D;
        });
    }

    static PredictionObject& Prediction(SceneObject& g) { return *g.Get<PredictionObject>(); }
    static SceneObject& CloneOf(SceneObject& original) { return Prediction(original).Clone()->sceneObject(); }

    static Scene* FindScene(const std::string& name) { return Scenes::Find(name); }
    static int ScenesNamed(const std::string& name) {
        int n = 0;
        for (auto& s : Runner::Current().openScenes())
            if (s->name() == name) ++n;
        return n;
    }
};

} // namespace sc::test
