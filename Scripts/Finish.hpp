// A gate bearing a number. It stands solid until the player carries its number; then it
// takes its win colour and lets the player's cube pass, and vanishes once the cube enters.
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

    /// Opens the gate: win colour, and its box collider becomes a trigger.
    void Finishactive();

    void Start() override;
    void OnTriggerEntry(Collider& other) override;

private:
    Rgba _colorWin{0, 0, 0, 0};
    Ref<MeshRenderer> _meshRenderer;
};

} // namespace sc
