// The burst of the player's cube when an attempt ends. A scene object of loose pieces with
// rigid bodies, kinematic and inactive until the explosion: the explosion paints the pieces
// in the player cube's colour, detaches the object so that it outlives the cube (it may sit
// under the cube in the scene, so it starts where the cube is), shows it, throws every piece
// away from a centre with a random force, and reloads the level 2000 ms of real time later.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/core/Task.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"

#include <vector>

namespace sc {

class Player;
class Cube;

class Explosion : public Behaviour {
    SC_COMPONENT(Explosion, Behaviour)
public:
    static void Reflect(TypeBuilder<Explosion>& t);
    /// The pieces; entry i is coloured through meshRenderers[i].
    std::vector<Ref<Body>> _explossionItem;
    /// The renderers to colour; at least one per piece.
    std::vector<Ref<MeshRenderer>> meshRenderers;

    /// Sets the explosion off and returns once the pieces are thrown; the reload follows
    /// 2000 ms of real time later (a delayed task, not bound to the scene: it reloads
    /// whatever scene is active then).
    void ExplosionStart();

private:
    /// Steps before the wait: colours, detach, show, throw the pieces.
    void Burst();
    /// 2000 ms of real time, then the active scene again.
    Task ReloadLater();

    /// Colour source: the material of its `myColor` renderer.
    Ref<Player> _player;
    Ref<Cube> _cubeForFixBag;
    /// Its world position is the centre of the explosion.
    Ref<Transform> _pivotRoot;
    float _explosionForceMin = 0;
    float _explosionForceMax = 0;
    /// Radius of the explosion: the force falls off to 0 at this distance from the centre.
    float _explosionDelta = 0;
};

} // namespace sc

// Player holds a Ref<Explosion>, Explosion a Ref<Player> and a Ref<Cube>. A Ref needs its
// target complete somewhere in the translation unit, so both come in here, after Explosion
// is complete. The launch controller may be half-read at this point (its header includes
// Player's): Cube only names it, so a declaration is enough.
namespace sc {
class Movements;
} // namespace sc
#include "Scripts/Cube.hpp"
#include "Scripts/Player.hpp"
