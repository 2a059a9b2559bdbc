// Shows a new player how to throw, until the first throw: a hand on the player's cube drags
// back and lets go, over and over, with a line of text beneath. It steps aside while the
// finger is down (the aim shows itself then) and comes back after a release that threw
// nothing; the first throw ends it for the level.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Movements;

class FirstThrowHint : public Behaviour {
    SC_COMPONENT(FirstThrowHint, Behaviour)
public:
    static void Reflect(TypeBuilder<FirstThrowHint>& t);

    /// The launch controller whose first throw ends the hint; when not set, the first one.
    Ref<Movements> _aim;
    /// The player's cube, where the hand starts; when not set, the controller's cube.
    Ref<Transform> cube;
    /// The hand (a label under this object's screen canvas, anchored at its bottom-left) and
    /// the caption shown with it.
    Ref<SceneObject> hand;
    Ref<SceneObject> caption;
    /// One drag of the hand: how long (real seconds) and how far down the screen it pulls
    /// (canvas units).
    float period = 1.6f;
    float pull = 200;
    /// Real seconds the level is shown on its own first, before the hint comes.
    float delay = 0.8f;

    /// Whether the first throw came.
    bool Done() const { return done_; }

    void Start() override;
    void Update() override;

private:
    void Show(bool on);

    bool done_ = false;
    float clock_ = 0;
    float waited_ = 0;
};

} // namespace sc
