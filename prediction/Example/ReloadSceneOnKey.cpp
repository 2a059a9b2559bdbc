#include "prediction/Example/ReloadSceneOnKey.hpp"

#include "platform/core/Scene.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<KeyCode>() {
    static const EnumInfo info{{{"None", static_cast<int>(KeyCode::None)},
                                {"Space", static_cast<int>(KeyCode::Space)},
                                {"R", static_cast<int>(KeyCode::R)},
                                {"Escape", static_cast<int>(KeyCode::Escape)},
                                {"D", static_cast<int>(KeyCode::D)},
                                {"F1", static_cast<int>(KeyCode::F1)}}};
    return info;
}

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
