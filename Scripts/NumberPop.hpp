// The new number popping out of the player's cube when it absorbs one: a big digit in the new
// number's colour, where the cube is on the screen, that springs up past its size, rises and
// fades. One pop at a time; a quicker absorption takes it over.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

namespace sc {

class NumberPop : public Behaviour {
    SC_COMPONENT(NumberPop, Behaviour)
public:
    static void Reflect(TypeBuilder<NumberPop>& t);

    /// The label that pops; it sits under this object's canvas, anchored at its bottom-left.
    Ref<Label> label;
    /// Seconds of one pop (game time), and how far it rises meanwhile, canvas units.
    float duration = 0.8f;
    float rise = 160;
    /// Canvas units above the cube's centre where it starts.
    float lift = 110;

    /// Pops `number` in `color` over the world point `at`.
    void Pop(int number, Rgba color, Vec3 at);
    bool Popping() const { return age_ < duration; }

    void Start() override;
    void Update() override;

private:
    void Place();

    float age_ = 1e9f;
    Vec2 from_{};
    Rgba color_{};
};

} // namespace sc
