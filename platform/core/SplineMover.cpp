// The path mover (see SplineMover.hpp).
#include "platform/core/SplineMover.hpp"

#include "platform/core/Runner.hpp"

namespace sc {

void SplineMover::Reflect(TypeBuilder<SplineMover>& t) {
    t.Field("points", &SplineMover::points)
        .Field("speed", &SplineMover::speed)
        .Field("loop", &SplineMover::loop);
    t.Runtime("targetIndex", &SplineMover::target_).Runtime("finished", &SplineMover::finished_);
    t.Method("Restart", &SplineMover::Restart);
    t.Menu("Movement/Spline Mover").ExecutionOrder(kExecutionOrder);
}

void SplineMover::Start() {
    Restart();
}

void SplineMover::Restart() {
    finished_ = points.size() < 2;
    target_ = points.size() < 2 ? 0 : 1;
    if (!points.empty()) transform().SetPosition(points.front());
}

void SplineMover::OnPhysicsStep() {
    Advance(speed * Time::fixedStep());
}

void SplineMover::Advance(float distance) {
    if (finished_ || points.size() < 2 || !(distance > 0)) return;
    Vec3 at = transform().position();
    PathState state{target_, finished_};
    Advance(points, loop, state, at, distance);
    target_ = state.target;
    finished_ = state.finished;
    transform().SetPosition(at);
}

void SplineMover::Advance(const std::vector<Vec3>& points, bool loop, PathState& state, Vec3& at,
                          float distance) {
    if (state.finished || points.size() < 2 || !(distance > 0)) return;
    const int count = static_cast<int>(points.size());
    if (state.target >= count) state.target = 0; // the points were edited to fewer since the last step
    // Each pass ends on a point or inside a segment; a path of points that all coincide
    // would never use up the distance, so the passes are bounded by one round of the path.
    for (int pass = 0; pass <= count && distance > 0; ++pass) {
        const Vec3 goal = points[static_cast<std::size_t>(state.target)];
        const float gap = Vec3::Distance(at, goal);
        if (gap > distance) {
            at = at + (goal - at) * (distance / gap);
            break;
        }
        distance -= gap;
        at = goal;
        if (state.target + 1 < count) {
            ++state.target;
        } else if (loop) {
            state.target = 0;
        } else {
            state.finished = true;
            break;
        }
    }
}

} // namespace sc
