/*
 * Adds the UI component types to a type registry, after the render components, as one module that
 * BeginModule can turn away before any type is added.
 */
#include "platform/ui/UiComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

namespace sc {

void RegisterUiComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_ui")) return;
    RegisterRenderComponents(types);
    types.Add<Canvas>();
    types.Add<UiRect>();
    types.Add<CanvasGroup>();
    types.Add<Graphic>();
    types.Add<Label>();
    types.Add<Image>();
    types.Add<Button>();
}

} // namespace sc
