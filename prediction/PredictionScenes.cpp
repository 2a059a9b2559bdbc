// The two prediction scenes and their controllers.
#include "prediction/PredictionSystem.hpp"

#include "prediction/PredictionState.hpp"

namespace sc {

// --- Scenes --------------------------------------------------------------------------------

PredictionSystem::Scenes::Physics2DController& PredictionSystem::Scenes::Physics2D() {
    return *GetState().physics2D;
}

PredictionSystem::Scenes::Physics3DController& PredictionSystem::Scenes::Physics3D() {
    return *GetState().physics3D;
}

PredictionSystem::Scenes::Controller<>& PredictionSystem::Scenes::Get(PredictionPhysicsMode mode) {
    switch (mode) {
    case PredictionPhysicsMode::Physics3D:
        return Physics3D();
    case PredictionPhysicsMode::Physics2D:
        return Physics2D();
    }
    // Reached only by a value outside the two modes, such as a cast integer.
    throw PredictionNotImplementedError();
}

void PredictionSystem::Scenes::Simulate(float time) {
    State& state = GetState();
    // A scene that was not loaded is skipped, so a preview with 3D objects alone steps only the 3D
    // scene.
    if (state.physics2D->IsLoaded()) state.physics2D->Simulate(time);
    if (state.physics3D->IsLoaded()) state.physics3D->Simulate(time);
}

void PredictionSystem::Scenes::Prepare() {
    // This only subscribes to unloading. The scenes themselves are created later, by Validate.
    Physics2D().Prepare();
    Physics3D().Prepare();
}

void PredictionSystem::Scenes::Controller<void>::Load() {
    if (isLoaded_) throw PredictionError(id_ + " Already Loaded");
    Scene& scene = sc::Scenes::Create(id_, SceneOptions{LocalPhysicsMode()});
    sceneHandle_ = scene.weak_from_this();
    sceneId_ = scene.handle();
    // Set last: if creating the scene throws, the controller still counts as unloaded and Load can
    // be tried again.
    isLoaded_ = true;
}

void PredictionSystem::Scenes::Controller<void>::Validate() {
    // Can be called before every use. After an unload the flag is down again, so the next call
    // makes a new scene.
    if (!isLoaded_) Load();
}

void PredictionSystem::Scenes::Controller<void>::Prepare() {
    // The controllers live as long as the engine's module state, which goes after every
    // scene (and so after the last unload notification).
    sc::Scenes::SubscribeUnloaded([this](Scene& scene) { UnloadCallback(scene); });
}

void PredictionSystem::Scenes::Controller<void>::UnloadCallback(Scene& scene) {
    // The notification comes for every scene that unloads, so others are told apart by handle; a
    // sceneId_ of 0 matches none.
    if (sceneId_ == 0 || scene.handle() != sceneId_) return;
    isLoaded_ = false;
    // Losing either scene empties both registries whole, including the entries that belong to the
    // other scene.
    PredictionSystem::Objects::Clear();
    PredictionSystem::Record::Clear();
}

} // namespace sc
