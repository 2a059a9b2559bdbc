// The player's cube as the throw preview sees it. It sits on the projectile template that the
// 3D shooter copies into the prediction scene, and keeps there the rules of the player's cube
// that change its flight: the number it carries from the launch on (a numbered cube of another
// number turns solid to it, one of its number is absorbed: see PreviewCube), the size pulse of
// an absorption, the falling rule at a field edge and the end of the flight at an enemy.
//
// It acts only on the copy, during prediction runs: on the template and anywhere in a game scene
// it does nothing. The game is read (the player's number, size and constraints at the start of
// every run), never written; what a run found is kept for the game in LastOutcome().
#pragma once

#include "Scripts/SizePulse.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "prediction/Objects/IPredictionPersistantObject.hpp"

namespace sc {

class Cube;
class Player;

class PreviewThrow : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(PreviewThrow, Behaviour)
public:
    static void Reflect(TypeBuilder<PreviewThrow>& t);

    /// The number the previewed cube carries: the player's at the launch, +1 per absorption.
    int number = 1;

    /// What the last run found: the first cube the throw absorbs (the game's cube, not its
    /// clone) with the step after which it happens, and how many it absorbs in all.
    struct Outcome {
        Ref<Cube> firstAbsorbed{"firstAbsorbed"};
        int firstAbsorbedStep = -1;
        int absorptions = 0;
    };
    static const Outcome& LastOutcome();

    /// A cube of this number was absorbed in the preview: the number rises and the cube pulses
    /// towards `parentScale` + 1.2 per axis, as the player's cube does. `cube` is the game's cube.
    void Absorbed(Vec3 parentScale, Cube* cube);

    void OnCreate() override;
    void OnPredictionBegin() override;
    void OnPhysicsStep() override;
    void OnTriggerEntry(Collider& other) override;

private:
    void FallingRule();

    bool inPreview_ = false;
    int step_ = 0;
    Ref<Player> player_{"player"};
    Ref<Body> body_{"body"};
    PhysicsScene world_;  // the prediction world the copy flies in
    int groundReach_ = 0; // the ground test's length: the layer number of "Ground"
    // The size pulse, carried on from the player's and started by absorptions, and the base
    // scale the next one shrinks from.
    SizePulse pulse_;
    Vec3 base_{};
};

} // namespace sc
