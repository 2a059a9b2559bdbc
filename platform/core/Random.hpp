// The shared random generator: seedable, so runs with the same seed repeat exactly.
// Integer ranges exclude the upper bound, float ranges include both ends.
#pragma once

#include <cstdint>
#include <random>

namespace sc {

class Random {
public:
    static void InitState(std::uint64_t seed);
    /// In [minInclusive, maxExclusive); returns min when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// In [min, max], both ends included.
    static float Range(float minInclusive, float maxInclusive);
    /// In [0, 1].
    static float value() { return Range(0.0f, 1.0f); }

private:
    static std::mt19937& Gen();
};

} // namespace sc
