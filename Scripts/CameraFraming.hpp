// The levels' camera rig: it keeps the player's cube, the cube it can absorb next and the goal
// (the finish gate) in view together, as close as they allow. The view's angle is the level's
// (`pitch`, `yaw`); the rig moves the camera along it, sideways and up and down, and in and out
// between `minDistance` and `maxDistance`, so that each of the three lies inside the view with
// `margin` of it to spare at every edge. Where that leaves room up the view, the camera takes
// the place that shows the least beyond the level's ends (the bounds of its colliders): the
// field the cube plays on, not sky past the goal or behind the start. Once the last cube is
// absorbed the goal is the next target.
//
// The camera glides to where it should be (`settleTime`) and stands still while the pointer is
// held, so that an aim never slides under the finger, while the cube falls off the ground and
// once it is gone (an enemy): the view stays on the field. A shake (`Shake`) jolts it for
// an instant on top of where it stands.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/PhysicsTypes.hpp"

namespace sc {

class Cube;
class Player;

class CameraFraming : public Behaviour {
    SC_COMPONENT(CameraFraming, Behaviour)
public:
    static void Reflect(TypeBuilder<CameraFraming>& t);

    /// The player's cube.
    Ref<Transform> target;
    /// The level's goal, the finish gate.
    Ref<Transform> goal;
    /// The view's tilt below the horizon and its turn about the vertical, degrees.
    float pitch = 55;
    float yaw = 0;
    /// Share of the view's width and height kept clear at every edge.
    float margin = 0.1f;
    /// Half the size of what is framed around each point, world units.
    float radius = 1.2f;
    /// How near and how far the camera may stand from the middle of what it frames.
    float minDistance = 15;
    float maxDistance = 45;
    /// Seconds the camera takes to come most of the way (about two thirds) to its place.
    float settleTime = 0.3f;

    /// Jolts the view: `strength` world units at first, gone after `seconds`.
    void Shake(float strength, float seconds);
    /// Where the rig puts the camera for what it frames now (its shake aside).
    Vec3 FramedPosition();
    /// The numbered cube the player can absorb next, or null once none is left.
    Cube* NextCube();

    void Start() override;
    void AfterUpdate() override;

private:
    bool Holds() const;
    /// The bounds of the level's colliders (the player's cube aside), made once.
    void FindField();
    /// Of the shifts up the view from `lo` to `hi` that keep every point inside, the one whose
    /// view shows the least ground past the field's near and far ends (and no sky where it can
    /// help it); `lo` when there is no field.
    float LeastWastedShift(Vec3 base, Vec3 up, float lo, float hi, float slope) const;

    Ref<Player> _player;
    Ref<Cube> _next;
    int _nextFor = -1; ///< The player's number _next was looked up for.
    Vec3 _standing{};  ///< Where the camera stands, without the shake.
    bool hasField_ = false;
    physics::Bounds3 field_{};
    float _shakeStrength = 0, _shakeLeft = 0, _shakeTime = 0;
    double _shakeClock = 0;
    /// The shake's offset as last drawn: it stands still while an aim is under way.
    Vec3 _jolt{};
};

} // namespace sc
