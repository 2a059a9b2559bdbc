/*
 * Captures a transform's pose, with position and rotation both from the same space; time and
 * contact keep their defaults.
 */
#include "prediction/Data/PredictionCoordinate.hpp"

#include "platform/core/SceneObject.hpp"
#include "prediction/PredictionErrors.hpp"

namespace sc {

PredictionCoordinate PredictionCoordinate::From(const Transform& transform) {
    return From(transform, CoordinateSpace::World);
}

PredictionCoordinate PredictionCoordinate::From(const Transform& transform, CoordinateSpace space) {
    switch (space) {
    case CoordinateSpace::Local:
        return {transform.localPosition(), transform.localRotation()};
    case CoordinateSpace::World:
        return {transform.position(), transform.rotation()};
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    throw PredictionNotImplementedError();
}

} // namespace sc
