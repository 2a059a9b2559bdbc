// One level of the loader's list: a tile with the level's number and the stars of its best
// result. A level not reached yet is drawn locked and takes no press; the level the stored
// level names (the one "Continue" goes on with) is drawn in its own colour.
#pragma once

#include "Scripts/LevelResults.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"

#include <optional>

namespace sc {

class LevelButton : public Behaviour {
    SC_COMPONENT(LevelButton, Behaviour)
public:
    static void Reflect(TypeBuilder<LevelButton>& t);

    Ref<Button> button;
    Ref<Image> face;
    Ref<Label> number;
    Ref<Label> stars;
    Rgba openColor{0.3f, 0.55f, 0.95f, 1};
    Rgba currentColor{0.35f, 0.8f, 0.45f, 1};
    Rgba lockedColor{0.35f, 0.38f, 0.45f, 1};
    Rgba numberColor{1, 1, 1, 1};
    Rgba lockedNumberColor{1, 1, 1, 0.4f};
    Rgba starColor{1, 0.82f, 0.2f, 1};
    /// The stars' colour while the level has none won.
    Rgba unwonStarColor{1, 1, 1, 0.35f};

    /// The build index shown; 0 until Show.
    int level = 0;
    bool open = false;

    /// Shows build index `level`: open or locked, current or not, with its best result.
    void Show(int level, bool open, bool current, std::optional<LevelResult> best);
};

/// "★★☆" for 2 of 3 stars.
std::string StarText(int stars);

} // namespace sc
