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

/// Where a recorded flight first met something solid in one step: the contact point and the
/// surface's normal there (pointing away from what was met).
struct PredictionContact {
    bool hit = false;
    Vec3 point{};
    Vec3 normal{};
    bool operator==(const PredictionContact&) const = default;
};

/// A value record; its fields are set only when it is made (the recording adds the step's time
/// and contact to the pose it records).
class PredictionCoordinate {
public:
    PredictionCoordinate() = default;
    PredictionCoordinate(Vec3 position, Quat rotation) : position_(position), rotation_(rotation) {}
    PredictionCoordinate(Vec3 position, Quat rotation, float time, PredictionContact contact)
        : position_(position), rotation_(rotation), time_(time), contact_(contact) {}

    Vec3 Position() const { return position_; }
    Quat Rotation() const { return rotation_; }
    /// Seconds from the start of the run to this pose (the end of its step); 0 when the pose
    /// was not recorded by a run.
    float Time() const { return time_; }
    /// The solid contact that the recorded spawned copy began in this pose's step, if any.
    const PredictionContact& Contact() const { return contact_; }
    bool HasContact() const { return contact_.hit; }

    /// The world pose of `transform`.
    static PredictionCoordinate From(const Transform& transform);
    /// The world or the local pose of `transform`; any other space raises
    /// PredictionNotImplementedError.
    static PredictionCoordinate From(const Transform& transform, CoordinateSpace space);

    bool operator==(const PredictionCoordinate&) const = default;

private:
    Vec3 position_{};
    Quat rotation_{};
    float time_ = 0;
    PredictionContact contact_;
};

} // namespace sc
