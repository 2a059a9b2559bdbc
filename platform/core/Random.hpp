// Random numbers: seedable generators, so runs with the same seed repeat exactly.
// Integer ranges exclude the upper bound, float ranges include both ends.
//
// Each running engine has its own generator (Runner::random), started from the runner's seed;
// the Random facade draws from the running engine's, so no run depends on what ran before it
// in the same process.
#pragma once

#include <cstdint>
#include <random>

namespace sc {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    /// In [minInclusive, maxExclusive); returns min when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// In [min, max], both ends included.
    float Range(float minInclusive, float maxInclusive);

private:
    std::mt19937 gen_;
};

/// The running engine's generator.
class Random {
public:
    /// Starts the running engine's generator again from `seed`.
    static void Seed(std::uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    /// In [0, 1].
    static float Unit() { return Range(0.0f, 1.0f); }
};

} // namespace sc
