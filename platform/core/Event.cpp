/*
 * Counts token ids up from 1, leaving 0 for no subscription.
 */
#include "platform/core/Event.hpp"

namespace sc::detail {

std::uint64_t NextEventTokenId() {
    static std::uint64_t next = 1;
    return next++;
}

} // namespace sc::detail
