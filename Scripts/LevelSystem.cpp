#include "Scripts/LevelSystem.hpp"

#include "Scripts/LevelResults.hpp"
#include "Scripts/LevelSelect.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/Support.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <string>

namespace sc {

namespace {
constexpr const char* kLevelKey = "level";
constexpr int kLoader = 0;

// The level the caption names: the one the loader goes on to once this one is done. That is
// the stored level + 1, except past the last scene of the build list, where the loader wraps
// round to the first level: the last level's panel names level 1, not one that is not there.
// In 64 bits: the stored level can be the largest 32-bit value, whose successor is not one.
long long NextLevelNumber(int stored) {
    const long long next = static_cast<long long>(stored) + 1;
    const int count = Scenes::BuildCount();
    if (count < 2 || next < count) return next;
    const long long wrapped = next % count;
    return wrapped == 0 ? 1 : wrapped;
}
} // namespace

void LevelSystem::Reflect(TypeBuilder<LevelSystem>& t) {
    t.Field("levels", &LevelSystem::levels)
        .Group("BannerResult")
        .Field("ReloadLevel", &LevelSystem::ReloadLevel)
        .Field("NextLevel", &LevelSystem::NextLevel)
        .Group("Text")
        .Field("mylevel", &LevelSystem::mylevel)
        .Group("Result")
        .Field("par", &LevelSystem::par)
        .Runtime("throwsUsed", &LevelSystem::throwsUsed)
        .Runtime("hadResult", &LevelSystem::hadResult)
        .Runtime("newBest", &LevelSystem::newBest);
    t.Method("WorkObjectNextLevel", &LevelSystem::WorkObjectNextLevel)
        .Method("ChekengNewLevel", &LevelSystem::ChekengNewLevel)
        .Method("NextlevelScene", &LevelSystem::NextlevelScene)
        .Method("NewGame", &LevelSystem::NewGame)
        .Method("LevelsScene", &LevelSystem::LevelsScene);
}

void LevelSystem::Start() {
    const int stored = PrefStore::GetInt(kLevelKey);
    mylevel->SetText(mylevel->text() + std::to_string(NextLevelNumber(stored)));
    WorkObjectNextLevel();
}

Level* LevelSystem::Current() {
    // Writers never store a negative level, but a hand-edited file can hold one.
    const int stored = PrefStore::GetInt(kLevelKey);
    if (stored < 0 || static_cast<std::size_t>(stored) >= levels.size()) return nullptr;
    return &levels[static_cast<std::size_t>(stored)];
}

void LevelSystem::WorkObjectNextLevel() {
    Level* level = Current();
    if (!level) return;
    for (std::size_t i = 0; i < level->objectNoActive.size(); ++i) {
        // One bad entry is reported and skipped; the others are still switched off.
        if (SceneObject* g = level->objectNoActive[i].Get()) {
            g->SetActive(false);
        } else {
            DevLog::Error(Describe(*this) + ": levels[" + std::to_string(level - levels.data()) +
                          "].objectNoActive[" + std::to_string(i) + "] is not set or no longer exists");
        }
    }
}

void LevelSystem::ChekengNewLevel(int value) {
    Level* level = Current();
    if (!level || value != level->lastCubValue) return;
    // The entry's index is below the number of entries, so the next one still fits an int.
    PrefStore::SetInt(kLevelKey, static_cast<int>(level - levels.data()) + 1);
    KeepResult();
    Sound::Play(SoundCue::LevelComplete);
    NextLevel->SetActive(true);
    Time::SetTimeScale(0);
}

void LevelSystem::KeepResult() {
    // The result belongs to the scene played (a level started directly has stored level 0).
    const int played = Scenes::Active().buildIndex();
    if (played < 1) return;
    const int last = Scenes::BuildCount() - 1;
    LevelResults::Reach(played);
    LevelResults::Reach(played < last ? played + 1 : last);
    // A level without a launch controller counts no throws: there is no result to keep.
    const auto* aim = runner().FindFirstActive<Movements>();
    if (!aim) return;
    throwsUsed = aim->throws;
    hadResult = LevelResults::Best(played).has_value();
    newBest = LevelResults::Record(played, throwsUsed, par);
}

void LevelSystem::NextlevelScene() {
    Scenes::Load(kLoader);
}

void LevelSystem::NewGame() {
    PrefStore::SetInt(kLevelKey, 0);
    NextlevelScene();
}

void LevelSystem::LevelsScene() {
    LevelSelect::Request(runner());
    Scenes::Load(kLoader);
}

void LoadLevelOrLoader(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= Scenes::BuildCount()) {
        DevLog::Line("Scene " + std::to_string(buildIndex) + " is not in the build list; back to the loader");
        buildIndex = kLoader;
    }
    Scenes::Load(buildIndex);
}

} // namespace sc
