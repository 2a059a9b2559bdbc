#include "platform/core/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sc {

namespace {

/// `magnitude` shown by its shortest digits `digits` (its first digit standing for
/// 10^`exponent10`) in the plain form of std::to_chars: fixed or scientific, whichever is
/// shorter, fixed when they tie. A whole number written fixed shows its exact digits where
/// the shortest ones would be padded with zeros: of texts as short, the nearest is taken.
std::string Plain(const std::string& digits, int exponent10, float magnitude) {
    std::string scientific = digits.substr(0, 1);
    if (digits.size() > 1) scientific += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent10 < 0 ? '-' : '+', std::abs(exponent10));
    scientific += e;
    std::string fixed;
    const int n = static_cast<int>(digits.size());
    if (exponent10 < 0)
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent10 - 1), '0') + digits;
    else if (n <= exponent10 + 1) {
        fixed = digits + std::string(static_cast<std::size_t>(exponent10 + 1 - n), '0');
        char exact[48];
        std::snprintf(exact, sizeof exact, "%.0f", static_cast<double>(magnitude));
        if (std::string_view(exact).size() == fixed.size()) fixed = exact;
    } else
        fixed = digits.substr(0, static_cast<std::size_t>(exponent10 + 1)) + "." +
                digits.substr(static_cast<std::size_t>(exponent10 + 1));
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

bool ReadsBackAs(std::uint64_t mantissa, int count, int exponent10, float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa),
                  exponent10 - count + 1);
    return std::strtof(text, nullptr) == value;
}

} // namespace

std::string ShortestFloatTextWithoutToChars(float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    const float magnitude = std::fabs(value);
    // For each count of significant digits, the nearest decimal of that many digits reads
    // back best; next to a power of two the float's neighbours are not equally far, so the
    // decimals beside it are tried too, the nearest one that reads back winning. Nine digits
    // always do.
    for (int count = 1; count <= 9; ++count) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(magnitude));
        const std::string_view t = text;
        const std::size_t e = t.find('e');
        std::string digits;
        for (char c : t.substr(0, e))
            if (c != '.') digits += c;
        const int exponent10 = std::atoi(text + e + 1);
        const std::uint64_t nearest = std::strtoull(digits.c_str(), nullptr, 10);
        std::uint64_t low = 1, high = 1;
        for (int i = 1; i < count; ++i)
            low *= 10;
        high = low * 10;
        for (std::uint64_t m : {nearest, nearest - 1, nearest + 1}) {
            if (m < low || m >= high || !ReadsBackAs(m, count, exponent10 + 0, magnitude)) continue;
            std::string shown = std::to_string(m);
            while (shown.size() > 1 && shown.back() == '0')
                shown.pop_back();
            return sign + Plain(shown, exponent10, magnitude);
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value)); // never reached
    return text;
}

std::string ShortestFloatText(float value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char text[48];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
#else
    return ShortestFloatTextWithoutToChars(value);
#endif
}

} // namespace sc
