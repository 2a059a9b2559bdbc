/*
 * Registers the physics components and then PredictionObject with a type registry.
 */
#include "prediction/PredictionComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "prediction/Objects/PredictionObject.hpp"

namespace sc {

void RegisterPredictionComponents(TypeRegistry& types) {
    // When BeginModule returns false, the physics registration is skipped too.
    if (!types.BeginModule("sc_prediction")) return;
    RegisterPhysicsComponents(types);
    types.Add<PredictionObject>();
}

} // namespace sc
