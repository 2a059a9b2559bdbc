// Floats as text: the browser build's own way of writing the shortest text must give what
// std::to_chars gives on the desktop, or a run's report and a saved scene would read
// differently in the two builds.
#include "platform/core/NumberText.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace sc {
namespace {

std::string ToChars(float f) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, f);
    return std::string(text, result.ptr);
}

TEST(ShortestFloatText, WritesTheShortestTextThatReadsBack) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.3f, "0.3"},
        {100.0f, "100"},
        {1e20f, "1e+20"},
        {1e-4f, "1e-04"},
        {0.001f, "0.001"},
        {-2.5f, "-2.5"},
        {123456792.0f, "123456792"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {16777216.0f, "16777216"},
        {1.17549435e-38f, "1.1754944e-38"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortestFloatText(c.value), c.text);
        EXPECT_EQ(ShortestFloatTextWithoutToChars(c.value), c.text);
    }
    EXPECT_EQ(ShortestFloatTextWithoutToChars(std::nanf("")), "nan");
}

// Where the two ways are most likely to part: random bit patterns over the whole range, and
// both neighbours of every power of two, where a float's two gaps differ in size.
TEST(ShortestFloatText, WithoutToCharsMatchesToCharsOverTheWholeRange) {
    int differ = 0;
    auto check = [&](float f) {
        if (std::isnan(f)) return;
        const std::string want = ToChars(f), got = ShortestFloatTextWithoutToChars(f);
        if (want != got && ++differ <= 10)
            ADD_FAILURE() << std::hexfloat << f << ": " << want << " against " << got;
    };
    std::mt19937 random(1);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        check(f);
    }
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        check(p);
        check(std::nextafter(p, 0.0f));
        check(std::nextafter(p, std::numeric_limits<float>::max()));
    }
    EXPECT_EQ(differ, 0);
}

} // namespace
} // namespace sc
