// Reloads the scene this behaviour's object is in when a key is pressed, by its index in the
// scene list (so a demo can be started over).
#pragma once

#include "platform/core/Input.hpp"
#include "platform/core/SceneObject.hpp"

namespace sc {

/// Names of the keyboard keys that scene data can name ("R", "Space", ...).
template <>
const EnumInfo& EnumInfoOf<KeyCode>();

class ReloadSceneOnKey : public Behaviour {
    SC_COMPONENT(ReloadSceneOnKey, Behaviour)
public:
    static void Reflect(TypeBuilder<ReloadSceneOnKey>& t);

    /// Scene data: the key that reloads.
    KeyCode key = KeyCode::R;

    void Update() override;
};

} // namespace sc
