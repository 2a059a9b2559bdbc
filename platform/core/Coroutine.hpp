// The C++20 coroutine types the routines and tasks are made of, under one name in both builds:
// the browser build's standard library (emscripten 3.1.6) has them only as a technical
// specification, in <experimental/coroutine>.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace sc::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
} // namespace sc::coro
#else
#include <experimental/coroutine>
namespace sc::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace sc::coro
#endif
