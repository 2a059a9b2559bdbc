/*
 * Opens the tools module in the registry and, unless BeginModule refuses, registers the UI and
 * physics components.
 */
#include "platform/tools/ToolsComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/ui/UiComponents.hpp"

namespace sc {

void RegisterToolsComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_tools")) return;
    RegisterUiComponents(types);
    RegisterPhysicsComponents(types);
}

} // namespace sc
