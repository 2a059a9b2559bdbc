// Ends an attempt of the player's cube. Every frame it looks for ground under the cube;
// without ground the cube falls (a cube with a rigid body is pulled down, a cube carried by
// a spline mover drops by a short tween), and a cube with a rigid body that sinks below
// height 0 reloads the level. Touching an object tagged "Enemy" sets off the explosion and
// takes both the cube and the enemy out of play.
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

private:
    bool GroundBelow();

    /// Carries a cube without a rigid body; switched off when that cube starts to fall.
    Ref<SplineMover> _splineMover;
    /// Present: the cube falls by a force and reloads the level below height 0.
    Ref<Body> _rb;
    Ref<BoxCollider> _mycoolide;
    Ref<Explosion> _explosion;
    bool _reportedNoLayer = false;
};

} // namespace sc
