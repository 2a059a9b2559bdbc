// Turns its object (a demo's camera) around a pivot about the world's vertical axis: while the
// secondary pointer button is held, by the horizontal pointer movement of the frame, or all
// the time at the rate of one unit of that movement when `autoRotate` is set.
//
// The frame's input is read in Update and the turn is made after all frame updates, so that
// it starts from wherever the other behaviours left the object in that frame. The turn scales
// with the frame time: it stands still while the time scale is 0.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class CameraController : public Behaviour {
    SC_COMPONENT(CameraController, Behaviour)
public:
    static void Reflect(TypeBuilder<CameraController>& t);

    /// The point turned around.
    Ref<Transform> pivot;
    /// Degrees per second per unit of pointer movement.
    float sensitivity = 10;
    bool autoRotate = false;

    void Update() override;
    void AfterUpdate() override;

private:
    // Rewritten every frame before they are used.
    bool move = false;
    float offset = 0;
};

} // namespace sc
