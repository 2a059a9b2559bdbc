#include "Scripts/LevelResults.hpp"

#include "platform/core/Prefs.hpp"

#include <algorithm>
#include <string>

namespace sc::LevelResults {

namespace {
constexpr const char* kReachedKey = "reached";
constexpr const char* kLevelKey = "level";
/// Throws beyond par that still earn two stars.
constexpr int kTwoStarMargin = 2;

std::string ThrowsKey(int level) {
    return "throws." + std::to_string(level);
}
std::string StarsKey(int level) {
    return "stars." + std::to_string(level);
}
} // namespace

int StarsFor(int throws, int par) {
    if (par <= 0 || throws <= par) return 3;
    // In 64 bits: a par near the largest int plus the margin would not fit.
    if (static_cast<long long>(throws) <= static_cast<long long>(par) + kTwoStarMargin) return 2;
    return 1;
}

std::optional<LevelResult> Best(int level) {
    // A hand-edited file may hold a result out of range: a star count is shown as 1 to 3, and
    // a win takes at least one throw.
    const int stars = PrefStore::GetInt(StarsKey(level));
    if (stars <= 0) return std::nullopt;
    return LevelResult{std::max(1, PrefStore::GetInt(ThrowsKey(level))), std::min(stars, 3)};
}

bool Record(int level, int throws, int par) {
    const int stars = StarsFor(throws, par);
    const std::optional<LevelResult> kept = Best(level);
    const bool better = !kept || throws < kept->throws;
    if (better) PrefStore::SetInt(ThrowsKey(level), throws);
    if (!kept || stars > kept->stars) PrefStore::SetInt(StarsKey(level), stars);
    return better;
}

int Reached(int levelCount) {
    int reached = std::max(1, PrefStore::GetInt(kReachedKey));
    const int stored = PrefStore::GetInt(kLevelKey);
    if (stored <= levelCount) reached = std::max(reached, stored);
    return std::min(reached, std::max(1, levelCount));
}

void Reach(int level) {
    if (level > PrefStore::GetInt(kReachedKey)) PrefStore::SetInt(kReachedKey, level);
}

} // namespace sc::LevelResults
