// Delayed tasks: C++20 coroutines that wait in real time and resume on the main thread,
// in the frame loop, not bound to any scene. A task that outlives its scene runs its
// remaining steps against whatever scene is active then.
//
// A member coroutine keeps its object alive (strongly) until it ends, so its steps never
// touch freed memory; scene objects it reaches through Ref<T> read as absent once gone.
// An exception inside a task goes to the engine's error log, never to the caller.
//
//     Task Reload() {
//         co_await Delay{2000};
//         Scenes::Load(Scenes::Active().buildIndex());
//     }
#pragma once

#include "platform/core/Coroutine.hpp"
#include <memory>
#include <type_traits>

namespace sc {

class Object;

namespace detail {
/// Queues `h` to resume once `ms` of real time have passed (main thread, frame loop).
void ScheduleTask(coro::coroutine_handle<> h, double ms);
/// Sends the current exception to the engine's error log.
void ReportTaskError();
std::shared_ptr<Object> KeepAlive(const Object& o);
} // namespace detail

class Task {
public:
    struct promise_type {
        std::shared_ptr<Object> keepAlive;

        promise_type() = default;
        template <class Self, class... A>
        requires std::is_base_of_v<Object, std::remove_cvref_t<Self>>
        explicit promise_type(Self& self, A&...) : keepAlive(detail::KeepAlive(self)) {}

        Task get_return_object() noexcept { return {}; }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { detail::ReportTaskError(); }
    };
};

/// Waits `ms` milliseconds of real time. A delay of 0 or less goes on at once.
struct Delay {
    double ms;
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(coro::coroutine_handle<> h) const { detail::ScheduleTask(h, ms); }
    void await_resume() const noexcept {}
};

} // namespace sc
