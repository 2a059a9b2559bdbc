// Buttons: a press and a release of the primary pointer over the same button (the
// top-most UI element under the pointer, or one of its ancestors) raises `onClick`: the
// bindings set in the scene, then the listeners added by code. While the pointer holds a
// button down over it, the button and what it holds are drawn pressed: shrunk by
// `pressedScale` about the button's centre and tinted by `pressedTint`.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Button final : public Component {
    SC_COMPONENT(Button, Component)
public:
    static void Reflect(TypeBuilder<Button>& t) {
        t.Field("interactable", &Button::interactable_)
            .Field("onClick", &Button::onClick)
            .Field("pressedScale", &Button::pressedScale_)
            .Field("pressedTint", &Button::pressedTint_);
    }

    SceneEvent onClick;

    /// False: presses are ignored.
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    /// Raises onClick as a click would (for scripted input and tests).
    void Press() { onClick.Raise(); }
    float pressedScale() const { return pressedScale_; }
    Rgba pressedTint() const { return pressedTint_; }

    void OnEnabledInternal() override;

private:
    bool interactable_ = true;
    float pressedScale_ = 0.94f;
    Rgba pressedTint_{0.78f, 0.78f, 0.78f, 1};
};

} // namespace sc
