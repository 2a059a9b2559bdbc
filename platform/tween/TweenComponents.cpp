/*
 * Registers the core module's component types under the tween module's name, once per registry.
 */
#include "platform/tween/TweenComponents.hpp"

#include "platform/core/CoreComponents.hpp"
#include "platform/core/Reflect.hpp"

namespace sc {

void RegisterTweenComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_tween")) return;
    RegisterCoreComponents(types);
}

} // namespace sc
