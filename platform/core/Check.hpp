// Checks of code misuse: SC_CHECK(condition, message) in the engine where code (not data) breaks
// a rule that the engine cannot recover from well, such as an id this world never gave out, an
// engine seam called from game code, a component used after its scene unloaded, an index past
// the end.
//
// On in debug builds and the sanitizer build (SC_CHECKS=1; CMake's SC_CHECKS option, on for
// every build type but Release), compiled out in release (the condition and message are not
// evaluated). A failed check hands its failure to the check handler: by default that prints the
// condition, the place and the message to stderr and aborts; a test installs one that throws,
// so that a table of misuses can be walked in one process (tests/support/Checks.hpp).
//
// Bad data (a scene file, a preference file) is not misuse: it keeps its error lines and safe
// fallbacks.
#pragma once

#include <string>

#ifndef SC_CHECKS
#define SC_CHECKS 0
#endif

namespace sc {

/// Whether this build checks misuse.
inline constexpr bool kChecks = SC_CHECKS != 0;

/// What a failed check tells: the condition as written, where it stands, and why it matters.
struct CheckFailure {
    const char* condition;
    const char* file;
    int line;
    std::string message;
};

using CheckHandler = void (*)(const CheckFailure& failure);
/// Sets the handler of failed checks (null: the default, which prints and aborts) and returns
/// the one it replaces. A handler that returns leaves the program to abort all the same.
CheckHandler SetCheckHandler(CheckHandler handler);

namespace detail {
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line, std::string message);
} // namespace detail

} // namespace sc

#if SC_CHECKS
#define SC_CHECK(condition, message)                                                                         \
    ((condition) ? static_cast<void>(0)                                                                      \
                 : ::sc::detail::CheckFailed(#condition, __FILE__, __LINE__, (message)))
#else
// Not evaluated; sizeof keeps the names it uses from going unused.
#define SC_CHECK(condition, message) static_cast<void>(sizeof(!(condition)))
#endif
