#include "Scripts/Continue.hpp"

#include "Scripts/Support.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Scene.hpp"

#include <string>

namespace sc {

namespace {
constexpr const char* kLevelKey = "level";
constexpr int kFirstLevel = 1;
} // namespace

void Continue::ContinueLevel() {
    const int count = SceneManager::sceneCountInBuildSettings();
    if (count <= kFirstLevel) {
        Debug::LogError(Describe(*this) + ": the build list holds no level scene after the loader");
        return;
    }
    if (!PlayerPrefs::HasKey(kLevelKey)) {
        PlayerPrefs::SetInt(kLevelKey, SceneManager::GetActiveScene().buildIndex() + 1);
        SceneManager::LoadScene(kFirstLevel);
        return;
    }
    // Writers only store values >= 0, but the file can be edited by hand: a negative value
    // still lands inside the list instead of naming no scene at all.
    int target = PlayerPrefs::GetInt(kLevelKey) % count;
    if (target < 0) target += count;
    if (target == 0) {
        PlayerPrefs::SetInt(kLevelKey, kFirstLevel);
        target = kFirstLevel;
    }
    Debug::Log("Level = " + std::to_string(target));
    SceneManager::LoadScene(target);
}

SC_REGISTER_COMPONENT(Continue)

} // namespace sc
