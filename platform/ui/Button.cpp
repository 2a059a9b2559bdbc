// Buttons.
#include "platform/ui/Button.hpp"

#include "platform/ui/UiSystem.hpp"

namespace sc {

// Clicks are found by the UI system; make sure it runs from the first frame a button exists.
void Button::OnEnabledInternal() {
    UiSystem::Of(runner());
}

} // namespace sc
