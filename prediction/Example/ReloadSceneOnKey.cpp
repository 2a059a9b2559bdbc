#include "prediction/Example/ReloadSceneOnKey.hpp"

#include "platform/core/Scene.hpp"

namespace sc {

void ReloadSceneOnKey::Reflect(TypeBuilder<ReloadSceneOnKey>& t) {
    t.Field("key", &ReloadSceneOnKey::key);
}

void ReloadSceneOnKey::Update() {
    if (!Input::GetKeyDown(key)) return;
    // The scene of this object, which need not be the active one.
    Scene* scene = gameObject().scene();
    SceneManager::LoadScene(scene ? scene->buildIndex() : SceneManager::GetActiveScene().buildIndex());
}

SC_REGISTER_COMPONENT(ReloadSceneOnKey)

} // namespace sc
