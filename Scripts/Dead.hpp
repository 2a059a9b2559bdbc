// Ends an attempt of the player's cube. It looks for ground under the cube; without ground the
// cube falls (a cube with a rigid body is pulled down, a cube carried by a spline mover drops
// by a short tween), and a cube with a rigid body that sinks below height 0 ends the attempt:
// "Fell off!" shows, and the level reloads a beat later (`_retryBeat`, game time). Touching an
// object tagged "Enemy" sets off the explosion, shows "Boom!" and takes both the cube and the
// enemy out of play; the explosion reloads the level. The captions go to the level's
// FailBanner, when it has one.
//
// The pull is a force, so it is applied on the physics clock, before every fixed step without
// ground: once per drawn frame it would pull harder in frames that run two steps and again in
// frames that run none, so that the fall, and the throw preview that shows it, would depend on
// the frame rate. The spline mover's drop is a tween of the frame clock and stays there.
//
// The ground test is a ray straight down from the cube's centre, as long as the number of the
// layer "Ground" (in world units), hitting any collider on the default ray-cast layers but the
// cube's own (a ray does not see the shape it starts in). A cube falls once its centre has left
// the ground, where a real one tips over; a ray from beside the cube would pull a cube down that
// still stands near an edge, and leave one standing over a gap on the other side.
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
    void OnPhysicsStep() override;
    void OnTriggerEntry(Collider& other) override;

    /// Where the ground test's ray starts for a cube whose centre is at `position` (the
    /// preview's copy of the cube tests the same way).
    static Vec3 GroundRayOrigin(Vec3 position) { return position; }
    /// The pull on a cube with a rigid body and no ground under it, once per fixed step.
    static constexpr Vec3 kFallForce{0, -50, 0};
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
