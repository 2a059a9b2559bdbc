#include "platform/core/Routine.hpp"

#include "platform/core/Runner.hpp"

namespace sc {

std::uint64_t detail::CurrentFrame() {
    Runner* r = Runner::CurrentOrNull();
    return r ? r->time.frameCount : 0;
}

double detail::CurrentGameTime() {
    Runner* r = Runner::CurrentOrNull();
    return r ? r->time.time : 0.0;
}

bool Routine::Ready(std::uint64_t frame, double gameTime) const {
    if (Done()) return false;
    const RoutineWait& w = h_.promise().wait;
    switch (w.kind) {
    case RoutineWait::Kind::None:
        return true;
    case RoutineWait::Kind::NextFrame:
        return frame > w.frame;
    case RoutineWait::Kind::Seconds:
        // A small tolerance: game time is a sum of float frame times, and a wait of 0.25 s
        // at 60 frames per second must end on the 15th frame, not the 16th.
        return frame > w.frame && gameTime + 1e-6 >= w.resumeAt;
    case RoutineWait::Kind::Until:
        return frame > w.frame && (!w.until || w.until());
    }
    return false;
}

void Routine::Resume() {
    if (Done()) return;
    h_.promise().wait = {};
    h_.resume();
    if (h_.promise().error) {
        auto e = h_.promise().error;
        h_.promise().error = nullptr;
        std::rethrow_exception(e);
    }
}

} // namespace sc
