#include "platform/core/Random.hpp"

#include "platform/core/Runner.hpp"

namespace sc {

void RandomGenerator::Seed(std::uint64_t seed) {
    gen_.seed(static_cast<std::mt19937::result_type>(seed));
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Multiply-shift instead of std::uniform_int_distribution: the same draws on every
    // standard library, so a seed repeats a run everywhere.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    std::uint64_t r = (static_cast<std::uint64_t>(gen_()) * span) >> 32;
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r));
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
    // 2^24 + 1 evenly spaced values from 0 to 1, both ends included.
    constexpr std::uint32_t kSteps = 1u << 24;
    std::uint32_t u =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(gen_()) * (kSteps + 1ull)) >> 32);
    float t = static_cast<float>(u) / static_cast<float>(kSteps);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

void Random::Seed(std::uint64_t seed) {
    Runner::Current().random.Seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    return Runner::Current().random.Range(minInclusive, maxExclusive);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return Runner::Current().random.Range(minInclusive, maxInclusive);
}

} // namespace sc
