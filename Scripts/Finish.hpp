// A gate bearing a number. It stands solid until the player carries its number; then it
// takes its win colour and lets the player's cube pass, and vanishes once the cube enters.
// The labels on it (its number, on its own object or a child's) go with it: they fade as far
// as the gate's win colour does, so that an open gate's number never hangs in the air over a
// gate that is all but gone.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Renderers.hpp"

namespace sc {

class Finish : public Behaviour {
    SC_COMPONENT(Finish, Behaviour)
public:
    static void Reflect(TypeBuilder<Finish>& t);

    /// The player number at which this gate opens.
    int countOpen = 0;

    /// Opens the gate: win colour (its labels fade with it), and its box collider becomes a
    /// trigger.
    void Finishactive();
    /// Whether it lets the player's cube through.
    bool IsOpen() const { return open_; }

    void Start() override;
    void OnTriggerEntry(Collider& other) override;

private:
    /// Every label on the gate's object and its children takes `alpha` times its own.
    void FadeLabels(float alpha);

    Rgba _colorWin{0, 0, 0, 0};
    Ref<MeshRenderer> _meshRenderer;
    bool open_ = false;
};

} // namespace sc
