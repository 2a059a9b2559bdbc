// Holds a level's clock-driven hazards (the ground that breaks away) until the player's first
// touch, so that nothing is lost before the player has looked: its object is the hint ("Touch
// to start"), which pulses until the first press on the field; then the hint goes, the hazards
// that wait for it (they ask Waiting) start, and `onTouch` is raised for anything else a level
// wires to it. A press on a button (the HUD's) is the button's and does not count.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class TouchToStart : public Behaviour {
    SC_COMPONENT(TouchToStart, Behaviour)
public:
    static void Reflect(TypeBuilder<TouchToStart>& t);

    /// Raised once, at the first touch.
    SceneEvent onTouch;
    /// How much the hint grows and shrinks while it waits, and how many times a second.
    float pulse = 0.06f;
    float pulseRate = 1.2f;

    /// Whether the first touch came.
    bool Touched() const { return touched_; }
    /// Whether hazards are still held: the hint shows and no touch came yet.
    bool Waiting() const { return !touched_ && sceneObject().activeInTree(); }

    void Start() override;
    void Update() override;

private:
    bool touched_ = false;
    Vec3 scale_{1, 1, 1};
};

} // namespace sc
