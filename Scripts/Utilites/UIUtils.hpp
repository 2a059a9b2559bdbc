// Which screen-UI elements lie under a screen point, through the UI ray cast: every graphic
// that takes pointer hits, top-most (drawn last) first.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/core/SceneObject.hpp"

#include <vector>

namespace sc {

class UIUtils {
public:
    /// The object of the top-most UI element under `atScreenPosition` (pixels, origin at the
    /// bottom-left), or an unset reference when nothing is there.
    static Ref<SceneObject> GetUIElement(Vec2 atScreenPosition);
    /// The objects of every UI element under `atScreenPosition`, top-most first.
    static std::vector<Ref<SceneObject>> GetUIElements(Vec2 atScreenPosition);
};

} // namespace sc
