// Marks the level's finish gate as the goal and, once it opens (the last cube absorbed),
// shows the way to it: a beam of light rises over the gate and pulses, and an arrow on the
// ground beside the player's cube points at the gate whenever the cube is at rest and no aim
// is under way. Until then the gate stands as the goal does, closed; once the cube has gone
// through, the gate and all of this go with it.
#pragma once

#include "platform/core/SceneObject.hpp"

#include <vector>

namespace sc {

class Finish;

class GoalGuide : public Behaviour {
    SC_COMPONENT(GoalGuide, Behaviour)
public:
    static void Reflect(TypeBuilder<GoalGuide>& t);

    /// The goal's gate; when not set, the one on this object.
    Ref<Finish> _finish;
    /// Shown over the open gate, pulsing.
    Ref<SceneObject> beam;
    /// Shown on the ground beside the resting cube, pointing at the gate; its local up axis
    /// (a flat label's "up") is turned towards the gate. Taken out from under the gate at
    /// start-up, so that the gate's scale does not stretch it.
    Ref<SceneObject> arrow;
    /// The closed goal's look (the chequered flag on it), gone once it opens.
    std::vector<Ref<SceneObject>> closedLook;
    /// The player's cube; when not set, the first Player's.
    Ref<Transform> player;
    /// How far beyond the cube's edge the arrow lies, and how far it slides to and fro.
    float arrowDistance = 0.9f;
    float arrowSlide = 0.5f;
    /// Below this speed (world units a second) the cube is at rest.
    float restSpeed = 0.3f;

    /// Whether the way is shown: the gate is open.
    bool Showing() const { return showing_; }

    void Start() override;
    void Update() override;

private:
    bool showing_ = false;
    Vec3 beamScale_{1, 1, 1};
    Vec3 lastPlayer_{};
};

} // namespace sc
