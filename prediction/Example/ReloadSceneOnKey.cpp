#include "prediction/Example/ReloadSceneOnKey.hpp"

#include "platform/core/Scene.hpp"

namespace sc {

void ReloadSceneOnKey::Reflect(TypeBuilder<ReloadSceneOnKey>& t) {
    t.Field("key", &ReloadSceneOnKey::key);
}

void ReloadSceneOnKey::Update() {
    if (!Input::KeyPressed(key)) return;
    // The scene of this object, which need not be the active one.
    Scene* scene = sceneObject().scene();
    Scenes::Load(scene ? scene->buildIndex() : Scenes::Active().buildIndex());
}

} // namespace sc
