// Stepped routines: C++20 coroutines owned by a behaviour, resumed by the frame loop after
// the every-frame hooks. Waits are in scaled game time, so they stand still while the time
// scale is 0.
//
//     Routine Pulse() {
//         transform().SetLocalScale(base * 0.9f);
//         co_await WaitSeconds{0.25f};
//         co_await NextFrame{};
//     }
//     StartRoutine(Pulse());   // the first step runs now
#pragma once

#include "platform/core/Coroutine.hpp"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace sc {

namespace detail {
/// Frame number and scaled game time of the running engine (0 when none runs).
std::uint64_t CurrentFrame();
double CurrentGameTime();
} // namespace detail

struct RoutineWait {
    enum class Kind { None, NextFrame, Seconds, Until };
    Kind kind = Kind::None;
    std::uint64_t frame = 0; // frame in which the wait began
    double resumeAt = 0;     // game time, for Seconds
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)};
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    bool Done() const { return !h_ || h_.done(); }
    /// True when its wait is over at this frame and game time.
    bool Ready(std::uint64_t frame, double gameTime) const;
    /// Runs the next step; rethrows what the step threw. No-op when done.
    void Resume();

private:
    Handle h_;
};

/// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Kind::NextFrame, detail::CurrentFrame(), 0, {}};
    }
    void await_resume() const noexcept {}
};

/// Resumes in the first frame at which `seconds` of scaled game time have passed.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Kind::Seconds,
                            detail::CurrentFrame(),
                            detail::CurrentGameTime() + static_cast<double>(seconds),
                            {}};
    }
    void await_resume() const noexcept {}
};

/// Resumes in the first later frame at which `condition` holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = {RoutineWait::Kind::Until, detail::CurrentFrame(), 0, std::move(condition)};
    }
    void await_resume() const noexcept {}
};

/// A behaviour's running routines. Shared pointers so that a routine stopped while the
/// frame loop (or its own step) is inside it stays alive until that step returns.
struct RoutineSlot {
    Routine routine;
    bool stopped = false;
};
class RoutineList {
public:
    RoutineList() = default;
    RoutineList(const RoutineList&) {} // a copied behaviour starts with no routines
    RoutineList& operator=(const RoutineList&) = delete;

    std::vector<std::shared_ptr<RoutineSlot>> slots;
    bool empty() const { return slots.empty(); }
};

} // namespace sc
