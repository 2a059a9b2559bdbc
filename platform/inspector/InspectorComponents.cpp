/*
 * Registers the scene-file module's component types once "sc_inspector" is accepted by
 * BeginModule, and returns without registering otherwise.
 */
#include "platform/inspector/InspectorComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"

namespace sc {

void RegisterInspectorComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_inspector")) return;
    RegisterSceneFileComponents(types);
}

} // namespace sc
