// Ends an attempt of the player's cube. Every frame it looks for ground under the cube;
// without ground the cube falls (a cube with a rigid body is pulled down, a cube carried by
// a spline mover drops by a short tween), and a cube with a rigid body that sinks below
// height 0 ends the attempt: "Fell off!" shows, and the level reloads a beat later
// (`_retryBeat`, game time). Touching an object tagged "Enemy" sets off the explosion, shows
// "Boom!" and takes both the cube and the enemy out of play; the explosion reloads the level.
// The captions go to the level's FailBanner, when it has one.
//
// The ground test is a ray straight down from the cube's position + (1, 1, 1), as long as
// the number of the layer "Ground" (in world units), hitting any collider on the default
// ray-cast layers.
#pragma once

#include "Scripts/Explosion.hpp"
#include "Scripts/Player.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/SplineMover.hpp"
#include "platform/physics/Physics.hpp"

namespace sc {

class Dead : public Behaviour {
    SC_COMPONENT(Dead, Behaviour)
public:
    static void Reflect(TypeBuilder<Dead>& t);

    Ref<SceneObject> canvasDead;
    Ref<Player> player;

    /// Sets off the explosion.
    void DeadPlayer();
    /// Reloads the active scene by its name.
    void ResetLevel();

    void Update() override;
    void OnTriggerEntry(Collider& other) override;

    /// Seconds between "Fell off!" and the reload.
    float _retryBeat = 0.9f;

private:
    bool GroundBelow();
    /// Tells the player what ended the attempt: the banner, a buzz, a jolt of the view.
    void Failed(const char* what, float shake);
    Routine RetryAfterBeat();

    /// Carries a cube without a rigid body; switched off when that cube starts to fall.
    Ref<SplineMover> _splineMover;
    /// Present: the cube falls by a force and reloads the level below height 0.
    Ref<Body> _rb;
    Ref<BoxCollider> _mycoolide;
    Ref<Explosion> _explosion;
    bool _reportedNoLayer = false;
    bool _fell = false; ///< Below height 0: the retry is on its way.
};

} // namespace sc
