#include "Scripts/Continue.hpp"

#include "Scripts/LevelSelect.hpp"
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

void Continue::Start() {
    if (LevelSelect::TakeRequest(runner())) {
        if (auto* list = runner().FindFirstActive<LevelSelect>()) {
            list->Show();
            return;
        }
        DevLog::Error(Describe(*this) + ": the list of levels was asked for, and the loader holds no "
                                        "LevelSelect; going on with the stored level");
    }
    ContinueLevel();
}

void Continue::ContinueLevel() {
    const int count = Scenes::BuildCount();
    if (count <= kFirstLevel) {
        DevLog::Error(Describe(*this) + ": the build list holds no level scene after the loader");
        return;
    }
    if (!PrefStore::HasKey(kLevelKey)) {
        PrefStore::SetInt(kLevelKey, Scenes::Active().buildIndex() + 1);
        Scenes::Load(kFirstLevel);
        return;
    }
    // Writers only store values >= 0, but the file can be edited by hand: a negative value
    // still lands inside the list instead of naming no scene at all.
    const int stored = PrefStore::GetInt(kLevelKey);
    int target = stored % count;
    if (target < 0) target += count;
    if (target == 0) {
        PrefStore::SetInt(kLevelKey, kFirstLevel);
        target = kFirstLevel;
    } else if (target != stored) {
        // The stored level is also the index of the level's entry in its LevelSystem: left
        // past the build list, the level loaded could never be completed. It becomes the
        // level that is played.
        DevLog::Line("Stored level " + std::to_string(stored) + " is not in the build list; level " +
                     std::to_string(target) + " is stored instead");
        PrefStore::SetInt(kLevelKey, target);
    }
    DevLog::Line("Level = " + std::to_string(target));
    Scenes::Load(target);
}

} // namespace sc
