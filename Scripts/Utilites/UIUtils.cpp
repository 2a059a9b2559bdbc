/*
 * Both lookups run a fresh UI ray cast per call and wrap its raw pointers in Ref; the single
 * lookup relies on the cast's front-to-back order.
 */
#include "Scripts/Utilites/UIUtils.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/ui/UiSystem.hpp"

namespace sc {

Ref<SceneObject> UIUtils::GetUIElement(Vec2 atScreenPosition) {
    std::vector<SceneObject*> hits = UiRayCastAll(atScreenPosition);
    return hits.empty() ? Ref<SceneObject>() : Ref<SceneObject>(hits.front());
}

std::vector<Ref<SceneObject>> UIUtils::GetUIElements(Vec2 atScreenPosition) {
    std::vector<SceneObject*> hits = UiRayCastAll(atScreenPosition);
    return {hits.begin(), hits.end()};
}

} // namespace sc
