/*
 * Registers the core component types under the module name "sc_core", and does nothing when
 * BeginModule refuses it.
 */
#include "platform/core/CoreComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/SplineMover.hpp"

namespace sc {

void RegisterCoreComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_core")) return;
    types.Add<Transform>();
    types.Add<SplineMover>();
}

} // namespace sc
