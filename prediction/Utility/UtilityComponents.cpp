/*
 * Adds the trajectory drawer to a type registry, after the prediction and render types it builds
 * on, unless BeginModule turns the module down.
 */
#include "prediction/Utility/UtilityComponents.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/render/RenderComponents.hpp"
#include "prediction/PredictionComponents.hpp"
#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"

namespace sc {

void RegisterPredictionUtilityComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_prediction_utility")) return;
    RegisterPredictionComponents(types);
    RegisterRenderComponents(types);
    types.Add<TrajectoryPredictionDrawer>();
}

} // namespace sc
