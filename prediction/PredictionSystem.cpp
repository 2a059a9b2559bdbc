// The module's class-wide state and its load-time preparation, and the physics modes.
#include "prediction/PredictionSystem.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/PredictionState.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<PredictionPhysicsMode>() {
    static const EnumInfo info{{{"Physics2D", 0}, {"Physics3D", 1}}};
    return info;
}

// --- State and load-time preparation -------------------------------------------------------

PredictionSystem::State::State()
    : physics2D(std::make_unique<Scenes::Physics2DController>(std::string(Scenes::ID) + " 2D")),
      physics3D(std::make_unique<Scenes::Physics3DController>(std::string(Scenes::ID) + " 3D")),
      persistentComponents{std::type_index(typeid(Transform)), std::type_index(typeid(Body)),
                           std::type_index(typeid(Body2D))} {}

PredictionSystem::State& PredictionSystem::GetState() {
    Runner& runner = Runner::Current();
    // The usual path. Below it, the state is created first and prepared second: OnLoad calls
    // GetState again, and that inner call must find the system here instead of creating another.
    if (State* state = runner.FindSystem<State>()) return *state;
    State& state = runner.System<State>();
    OnLoad();
    return state;
}

void PredictionSystem::Initialize() {
    // Wanted for its side effect, creating and preparing the state. Once that is done, further
    // calls change nothing.
    GetState();
}

void PredictionSystem::OnLoad() {
    State& state = GetState();
    if (state.prepared) return;
    // Raised before Scenes::Prepare, which comes back through GetState. The flag also keeps the
    // controllers from subscribing twice, which would run their unload callback twice for one
    // scene.
    state.prepared = true;
    Scenes::Prepare();
}

// --- Modes ---------------------------------------------------------------------------------

PredictionPhysicsMode PredictionSystem::CheckPhysicsMode(const SceneObject& object) {
    return CheckPhysicsMode(object, PredictionPhysicsMode::Physics3D);
}

PredictionPhysicsMode PredictionSystem::CheckPhysicsMode(const SceneObject& object,
                                                         PredictionPhysicsMode fallback) {
    // 3D is asked first and wins: an object with both a Collider and a Collider2D is a 3D one. The
    // fallback counts only when neither is found.
    if (object.GetBelow<Collider>(true)) return PredictionPhysicsMode::Physics3D;
    if (object.GetBelow<Collider2D>(true)) return PredictionPhysicsMode::Physics2D;
    return fallback;
}

ScenePhysicsMode PredictionSystem::ConvertPhysicsMode(PredictionPhysicsMode mode) {
    switch (mode) {
    case PredictionPhysicsMode::Physics2D:
        return ScenePhysicsMode::Physics2D;
    case PredictionPhysicsMode::Physics3D:
        return ScenePhysicsMode::Physics3D;
    }
    // As in Scenes::Get, only a value outside the enum gets here.
    throw PredictionNotImplementedError();
}

} // namespace sc
