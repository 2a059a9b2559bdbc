#include "Scripts/LevelSelect.hpp"

#include "Scripts/LevelResults.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Scene.hpp"

#include <string>

namespace sc {

namespace {
constexpr const char* kLevelKey = "level";

/// The runner's note that its next loader shows the list: it lives across the scene load that
/// the request makes, as nothing in a scene can.
class LevelListRequest final : public EngineSystem {
public:
    bool pending = false;
};

/// The level the loader's Continue goes on with: the stored level inside the build list, the
/// first level where the remainder names the loader itself.
int ContinuedLevel(int sceneCount) {
    int target = PrefStore::GetInt(kLevelKey) % sceneCount;
    if (target < 0) target += sceneCount;
    return target == 0 ? 1 : target;
}
} // namespace

void LevelSelect::Reflect(TypeBuilder<LevelSelect>& t) {
    t.Field("panel", &LevelSelect::panel)
        .Field("loading", &LevelSelect::loading)
        .Field("grid", &LevelSelect::grid)
        .Field("levelButton", &LevelSelect::levelButton)
        .Field("continueLabel", &LevelSelect::continueLabel)
        .Field("columns", &LevelSelect::columns)
        .Field("spacing", &LevelSelect::spacing)
        .Runtime("tiles", &LevelSelect::tiles);
    t.Method("Show", &LevelSelect::Show).Method("Play", &LevelSelect::Play);
}

void LevelSelect::Request(Runner& runner) {
    runner.System<LevelListRequest>().pending = true;
}

bool LevelSelect::TakeRequest(Runner& runner) {
    auto* request = runner.FindSystem<LevelListRequest>();
    if (!request || !request->pending) return false;
    request->pending = false;
    return true;
}

void LevelSelect::Show() {
    const int sceneCount = Scenes::BuildCount();
    const int levels = sceneCount - 1;
    if (levels < 1) return;
    if (tiles.empty()) {
        Layout(levels);
        continueLabel->SetText(continueLabel->text() + std::to_string(ContinuedLevel(sceneCount)));
    }
    const int reached = LevelResults::Reached(levels);
    const int current = ContinuedLevel(sceneCount);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const int level = static_cast<int>(i) + 1;
        if (LevelButton* tile = tiles[i].Get())
            tile->Show(level, level <= reached, level == current, LevelResults::Best(level));
    }
    loading->SetActive(false);
    panel->SetActive(true);
}

void LevelSelect::Layout(int levels) {
    const SceneObject& model = levelButton->sceneObject();
    const int perRow = columns > 0 ? columns : 1;
    const float middle = 0.5f * static_cast<float>(perRow - 1);
    Ref<LevelSelect> self(this);
    for (int i = 0; i < levels; ++i) {
        SceneObject& copy = Spawn(model, &*grid);
        copy.SetName("Level " + std::to_string(i + 1));
        const float column = static_cast<float>(i % perRow) - middle;
        const float row = static_cast<float>(i / perRow);
        copy.transform().SetLocalPosition({column * spacing.x, -row * spacing.y, 0});
        copy.SetActive(true);
        LevelButton* tile = copy.Get<LevelButton>();
        tiles.emplace_back(tile);
        // The listener lives in the tile's button: it holds a handle, not this behaviour.
        const int level = i + 1;
        tile->button->onClick.AddListener([self, level] {
            if (LevelSelect* list = self.Get()) list->Play(level);
        });
    }
}

void LevelSelect::Play(int level) {
    const int levels = Scenes::BuildCount() - 1;
    const int reached = LevelResults::Reached(levels);
    if (level < 1 || level > reached) return;
    LevelResults::Reach(reached);
    PrefStore::SetInt(kLevelKey, level);
    Scenes::Load(level);
}

} // namespace sc
