/*
 * Registers the example's shooters and scene reloader, along with the utility components, in a
 * type registry.
 */
#include "prediction/Example/ExampleComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "prediction/Example/ProjectileShooter2D.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"
#include "prediction/Example/ReloadSceneOnKey.hpp"
#include "prediction/Utility/UtilityComponents.hpp"

namespace sc {

void RegisterPredictionExampleComponents(TypeRegistry& types) {
    // When BeginModule declines, nothing is added, the utility components included.
    if (!types.BeginModule("sc_prediction_example")) return;
    RegisterPredictionUtilityComponents(types);
    types.Add<ProjectileShooter2D>();
    types.Add<ProjectileShooter3D>();
    types.Add<ReloadSceneOnKey>();
}

} // namespace sc
