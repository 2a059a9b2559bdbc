// For tests that show a misuse is caught: while a ThrowingChecks lives, a failed SC_CHECK throws
// CheckCaught (carrying the failure) instead of aborting, so that one test program can walk a
// table of misuses and look at what each one was told. Tests of checks skip themselves in a
// build without them (SC_CHECKS off, as in release).
#pragma once

#include "platform/core/Check.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace sc::test {

struct CheckCaught : std::runtime_error {
    explicit CheckCaught(const CheckFailure& f)
        : std::runtime_error(f.message), condition(f.condition), message(f.message) {}
    std::string condition;
    std::string message;
};

class ThrowingChecks {
public:
    ThrowingChecks() : before_(SetCheckHandler([](const CheckFailure& f) { throw CheckCaught(f); })) {}
    ~ThrowingChecks() { SetCheckHandler(before_); }
    ThrowingChecks(const ThrowingChecks&) = delete;
    ThrowingChecks& operator=(const ThrowingChecks&) = delete;

private:
    CheckHandler before_;
};

/// The message of the check that `misuse` fails, or "" when it fails none.
template <class F>
std::string CheckMessageOf(F&& misuse) {
    ThrowingChecks throwing;
    try {
        misuse();
    } catch (const CheckCaught& caught) {
        return caught.message;
    }
    return "";
}

} // namespace sc::test

/// First line of a test of checks.
#define SC_SKIP_WITHOUT_CHECKS()                                                                             \
    if (!::sc::kChecks) GTEST_SKIP() << "this build checks no misuse (SC_CHECKS off)"
