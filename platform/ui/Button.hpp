// Buttons: a press and a release of the primary pointer over the same button (the
// top-most UI element under the pointer, or one of its ancestors) raises `onClick`: the
// bindings set in the scene, then the listeners added by code.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Button final : public Component {
    SC_COMPONENT(Button, Component)
public:
    static void Reflect(TypeBuilder<Button>& t) {
        t.Field("interactable", &Button::interactable_).Field("onClick", &Button::onClick);
    }

    SceneEvent onClick;

    /// False: presses are ignored.
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    /// Raises onClick as a click would (for scripted input and tests).
    void Press() { onClick.Raise(); }

    void OnEnabledInternal() override;

private:
    bool interactable_ = true;
};

} // namespace sc
