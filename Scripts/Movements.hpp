// The launch controller: turns the primary pointer into a slingshot throw along the ground.
// The press fixes a point on the plane y = 0; dragging away from it sets the strength
// (drag length × valuePool, clamped to maxforcePool) and the direction (opposite to the
// drag), lays a row of aim dots along the drag from just beyond the cube's edge and feeds the
// 3D shooter's preview, whose path it keeps over the cube's top. The
// release applies one force to the cube, pulls the dots back and spins a decorative object.
// A stepped routine leaves faded trail marks behind the rig as it moves.
#pragma once

#include "Scripts/Player.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

#include <vector>

namespace sc {

class Movements : public Behaviour {
    SC_COMPONENT(Movements, Behaviour)
public:
    static void Reflect(TypeBuilder<Movements>& t);

    /// Where the pointer's camera ray meets the plane y = 0. A ray parallel to the plane
    /// gives its own origin; one pointing away from the plane a point behind the camera.
    Vec3 TouchPos() const;
    /// Centre of the cube collider's world bounds: the anchor of the aim dots.
    Vec3 CenterPont() const;

    void Start() override;
    void Update() override;

    /// True from the first held frame on; nothing clears it.
    bool selected = false;
    /// Selection indicator: shown on press, hidden on release.
    Ref<SceneObject> _selectRaidus;
    /// Its forward axis is the launch direction.
    Ref<SceneObject> firePoint;
    Ref<SceneObject> ballPrefab;
    float power = 0;
    float powerIteration = 0;
    Ref<Player> _player;
    /// Minimum distance between two trail marks.
    float distSpawnTrail = 0;
    /// The body that is thrown.
    Ref<Body> _rigidbody;
    Ref<BoxCollider> _mycollide;
    /// Template of a trail mark; a copy must carry a sprite renderer.
    Ref<SceneObject> prefab;
    float yspawn = -2;
    /// Current launch strength, written on every held frame and kept after the release.
    float forcePool = 0;
    float maxforcePool = 0;
    float timedelete = 0.3f;
    float timeSpawn = 0.3f;
    /// Launch strength per unit of drag length on the ground plane.
    float valuePool = 0;
    float jumpY = 0;
    /// Holder of the aim dots, turned on every held frame.
    Ref<Transform> CanvasDots;
    Vec3 OffsetRotCanv{};
    float coeffDotsY = 0;
    /// The gap between the cube's edge and the first aim dot, world units.
    float posFirstFromMe = 0;
    bool chekingScale = true;
    float scaleRelativePrev = 0;
    /// Factor from forcePool to the shooter's previewed strength. It follows from the throw:
    /// the shooter previews the very push the release applies, in its mode (a continuous force
    /// of _force per unit of forcePool), so it is _force, set at the start and on every held
    /// frame; not scene data.
    float scaleLine = 0.2f;

    /// Throws made since the level started (a tap launches nothing and is none).
    int throws = 0;

    /// The press point of the last press.
    Vec3 PressPoint() const { return _startPos; }

    /// One push on a body: a vector in a force mode.
    struct Push {
        Vec3 vector{};
        ForceMode mode = ForceMode::Force;
    };
    /// The throw as it stands: along firePoint's forward axis, _force per unit of forcePool, as
    /// a continuous force (it acts during one fixed step). The release applies it and the
    /// shooter previews it; nothing else computes it. A strength of 0 throws nothing.
    Push Throw() const;

private:
    void Press();
    void Hold();
    void Release();
    /// Hands the throw to the shooter, so that its preview pushes what the release will.
    void FeedShooter();
    Routine Linerend();
    Routine Rotating();
    /// Turns _objectRoating about the vertical by ±100 degrees over `seconds`.
    void SpinDecoration(float seconds);

    Ref<Transform> _pivotPlayer;
    /// Seconds of spin per unit of force magnitude in Rotating.
    float _longRotate = 0;
    Ref<Transform> _objectRoating;
    Ref<ProjectileShooter3D> _predictionShooter;
    /// Anchor of the aim dots; it must share their parent, since the dots are placed in world
    /// space but pulled back to its local position.
    Ref<Transform> _centerPointTr;
    /// Force applied per unit of forcePool.
    float _force = 3;
    /// The aim dots, from the cube outwards.
    std::vector<Ref<Transform>> dots;
    std::vector<Vec2> _scaleD;
    Vec3 lastTrailpos{};
    Vec3 _startPos{};
    /// Where the press was on the screen, and whether the pointer has left it since: a press
    /// held without a drag throws nothing, even while the camera moves the ground under it.
    Vec2 pressedAt_{};
    bool dragged_ = false;
    /// Tints the trail marks; found on first use.
    Ref<MeshRenderer> _meshRenderer;
};

} // namespace sc
