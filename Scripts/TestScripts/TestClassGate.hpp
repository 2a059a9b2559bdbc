// A gate of the trial scenes: it takes its win colour when activated (by TestLists, on the
// Space key). It changes nothing else: its colliders stay as they are.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Renderers.hpp"

namespace sc {

class TestClassGate : public Behaviour {
    SC_COMPONENT(TestClassGate, Behaviour)
public:
    static void Reflect(TypeBuilder<TestClassGate>& t);

    /// The player number at which this gate counts as open; TestLists activates the first
    /// gate whose value is 2.
    int countOpen = 0;

    /// Sets the colour of the gate's own material to `_colorWin`.
    void Activate();

    void Start() override;

private:
    Rgba _colorWin{0, 0, 0, 0};
    /// The mesh renderer of the gate's own object, looked up before the first frame.
    Ref<MeshRenderer> _meshRenderer;
};

} // namespace sc
