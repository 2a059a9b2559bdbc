// One recorded pose of a prediction timeline: a position and a rotation.
#pragma once

#include "platform/core/Math.hpp"

#include <cstdint>

namespace sc {

class Transform;

/// Which pose of a transform PredictionCoordinate::From reads.
enum class CoordinateSpace : std::int32_t {
    World = 0, ///< World position and rotation.
    Local = 1, ///< Position and rotation relative to the parent.
};

/// A value record; its fields are set only when it is made.
class PredictionCoordinate {
public:
    PredictionCoordinate() = default;
    PredictionCoordinate(Vec3 position, Quat rotation) : position_(position), rotation_(rotation) {}

    Vec3 Position() const { return position_; }
    Quat Rotation() const { return rotation_; }

    /// The world pose of `transform`.
    static PredictionCoordinate From(const Transform& transform);
    /// The world or the local pose of `transform`; any other space raises
    /// PredictionNotImplementedError.
    static PredictionCoordinate From(const Transform& transform, CoordinateSpace space);

    bool operator==(const PredictionCoordinate&) const = default;

private:
    Vec3 position_{};
    Quat rotation_{};
};

} // namespace sc
