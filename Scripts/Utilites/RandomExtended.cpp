#include "Scripts/Utilites/RandomExtended.hpp"

#include "platform/core/Random.hpp"

#include <algorithm>

namespace sc {

bool RandomExtended::Bool(float chance) {
    // The draw stops at 0.99, not 1, so a chance of 0.99 or more always comes up true.
    const float r = Random::Range(0.0f, 0.99f);
    return r < std::clamp(chance, 0.0f, 1.0f);
}

} // namespace sc
