// A platform component that carries its object along a path of points at a constant speed.
//
// The path is a polyline through `points` (world positions): the object starts on the first
// point and moves along straight segments at `speed` units per second of game time, so it
// stands still while the time scale is 0. A looping path closes from the last point back to
// the first and goes round for ever; an open one stops on its last point. Disabling the
// component stops the object where it is (a falling cube's mover is switched off so that it
// no longer holds the cube up); enabling it again goes on from there.
//
// It moves the transform, so it suits objects without a dynamic body: a static or kinematic
// collider follows the transform (an enemy patrolling a path, a carried cube). It moves on the
// physics clock, speed × fixed step before every fixed step and ahead of other behaviours'
// physics-step hooks, so that what it carries meets bodies at the same step at any frame rate,
// and a copy of it in a private physics world can move alike (PathState and Advance, below).
// Depends on: platform/core (object model, frame loop time).
#pragma once

#include "platform/core/SceneObject.hpp"

#include <vector>

namespace sc {

class SplineMover final : public Behaviour {
    SC_COMPONENT(SplineMover, Behaviour)
public:
    /// Runs ahead of behaviours at the default order: what it carries has moved before they
    /// look at the world in a step.
    static constexpr int kExecutionOrder = -100;

    /// Where a mover stands on its path: the point it heads for and whether an open path ended.
    struct PathState {
        int target = 0;
        bool finished = false;
        bool operator==(const PathState&) const = default;
    };

    static void Reflect(TypeBuilder<SplineMover>& t);
    /// Moves `at` (standing at `state` on the path through `points`) `distance` units further
    /// along it: what the mover does with its transform in one step. A path of fewer than two
    /// points, an ended one and a distance that is not above 0 leave both as they are.
    static void Advance(const std::vector<Vec3>& points, bool loop, PathState& state, Vec3& at,
                        float distance);

    /// The path, in world space. Empty: the mover does nothing.
    std::vector<Vec3> points;
    /// Units per second of game time, >= 0 (a negative speed stands still).
    float speed = 1.0f;
    /// True: from the last point back to the first, round and round; false: stop at the end.
    bool loop = true;

    /// Index of the point the object is heading for.
    int targetIndex() const { return target_; }
    /// An open path whose last point has been reached.
    bool finished() const { return finished_; }
    PathState state() const { return {target_, finished_}; }
    /// Puts the object back on the first point, heading for the second.
    void Restart();

    void Start() override;
    void OnPhysicsStep() override;

    /// Moves the object `distance` units further along the path (what one fixed step does with
    /// speed × fixed step).
    void Advance(float distance);

private:
    int target_ = 0;
    bool finished_ = false;
};

} // namespace sc
