#include "Scripts/NextLevel.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Support.hpp"
#include "platform/core/Scene.hpp"

#include <algorithm>

namespace sc {

void NextLevel::Reflect(TypeBuilder<NextLevel>& t) {
    t.Field("nameNextScene", &NextLevel::nameNextScene)
        .Field("_bannerFinish", &NextLevel::_bannerFinish)
        .Field("butonNextlevel", &NextLevel::butonNextlevel)
        .Runtime("_cube", &NextLevel::_cube);
    t.Method("TriggerChangeUp", &NextLevel::TriggerChangeUp)
        .Method("TriggerChangeDown", &NextLevel::TriggerChangeDown);
}

void NextLevel::Start() {
    // The cubes first: a level without a button still knows its cubes.
    _cube.clear();
    for (Cube* c : sceneObject().GetAllBelow<Cube>())
        if (!c->sceneObject().HasTag("Enemy")) _cube.emplace_back(c);

    // The listener lives in the button, which may outlive this behaviour: it holds a handle.
    Ref<NextLevel> self(this);
    butonNextlevel->onClick.AddListener([self] {
        // The name is read at the press; an unknown one is an error line and the game stays.
        if (NextLevel* n = self.Get()) Scenes::Load(n->nameNextScene);
    });
}

void NextLevel::Update() {
    if (transform().childCount() == 0) LoadLevelOrLoader(Scenes::Active().buildIndex() + 1);
}

void NextLevel::SetTriggers(bool (*rule)(int number, int index), int index) {
    for (auto& ref : _cube)
        if (Cube* cube = ref.Get()) cube->boxCollider->SetTrigger(rule(cube->cubeTypes.Value, index));
}

void NextLevel::TriggerChangeUp(int index) {
    SetTriggers([](int number, int wanted) { return number == wanted; }, index);
}

void NextLevel::TriggerChangeDown() {
    SetTriggers([](int, int) { return true; }, 0);
}

Task NextLevel::RemoveCube(Cube* cube) {
    if (cube) {
        auto it =
            std::find_if(_cube.begin(), _cube.end(), [cube](const Ref<Cube>& r) { return r.Get() == cube; });
        if (it != _cube.end()) _cube.erase(it);
    }
    if (!_cube.empty()) co_return;
    const int next = Scenes::Active().buildIndex() + 1;
    co_await Delay{2000};
    // Compared with the scenes open at this moment (the level and the run-time prediction
    // scenes), not with the length of the build list.
    const int open = Scenes::OpenCount();
    if (open < next + 1)
        Scenes::Load(0);
    else
        LoadLevelOrLoader(Scenes::Active().buildIndex() + 1);
}

} // namespace sc
