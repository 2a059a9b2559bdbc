// The player's hand in the scene-simulation demo: a slingshot for a ball at rest. Press on the
// field, drag back and release: the ball is pushed away from the drag, the farther the harder,
// with a lift that grows with the pull. While the pointer is held, the flight is previewed
// every frame through the single PredictionManager, which flies a copy of `subject` (a
// template with the ball's body and collider and a Simulated) from where the ball is.
//
// The drag is measured on the horizontal plane at the ball's height, through the primary camera,
// so that it follows the view wherever the camera has turned. A press while the ball is still
// moving is ignored: the preview starts from a ball at rest.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"

namespace sc {

class BallLauncher : public Behaviour {
    SC_COMPONENT(BallLauncher, Behaviour)
public:
    static void Reflect(TypeBuilder<BallLauncher>& t);

    /// The ball that is thrown.
    Ref<Body> ball;
    /// What the preview flies: a copy of it is made for every preview.
    Ref<SceneObject> subject;
    /// Force per world unit of drag (a continuous force over one physics step).
    float forcePerUnit = 150;
    /// Upward force per unit of horizontal force.
    float lift = 0.5f;
    /// Upper bound of the force's length.
    float maxForce = 1500;
    /// Handed to the preview copy's Simulated.
    int myIndex = 2;

    /// The push that a drag from `pressPoint` to `dragPoint` (on the ball's plane) gives.
    Vec3 PushFor(Vec3 pressPoint, Vec3 dragPoint) const;

    void Update() override;

private:
    bool PointOnPlane(Vec3& out) const;

    bool aiming = false;
    Vec3 pressPoint{};
    Vec3 force{};
};

} // namespace sc
