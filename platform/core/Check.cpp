// The check handler and the failure path of SC_CHECK. See Check.hpp.
#include "platform/core/Check.hpp"

#include <cstdio>
#include <cstdlib>

namespace sc {
namespace {

CheckHandler gHandler = nullptr;

void PrintAndAbort(const CheckFailure& f) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", f.file, f.line, f.condition, f.message.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

CheckHandler SetCheckHandler(CheckHandler handler) {
    CheckHandler before = gHandler;
    gHandler = handler;
    return before;
}

namespace detail {
void CheckFailed(const char* condition, const char* file, int line, std::string message) {
    const CheckFailure failure{condition, file, line, std::move(message)};
    (gHandler ? gHandler : PrintAndAbort)(failure);
    std::abort();
}
} // namespace detail

} // namespace sc
