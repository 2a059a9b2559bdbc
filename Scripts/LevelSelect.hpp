// The loader's list of levels: shown instead of going on with the stored level when a level
// asked for it (LevelSystem.LevelsScene, the panels' "Levels" buttons). It lays out a tile per
// level of the build list from `levelButton` (a model kept switched off) into `grid`, row by
// row: the levels reached open, with the stars of their best results, the others locked. A
// press on an open tile replays that level; "Continue" (the loader's Continue.ContinueLevel)
// goes on with the stored level.
//
// Replaying stores the level chosen as the stored level (what the level scene reads to know
// itself) after noting how far the player had come (LevelResults::Reach), so the levels
// beyond stay open.
#pragma once

#include "Scripts/LevelButton.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

#include <vector>

namespace sc {

class LevelSelect : public Behaviour {
    SC_COMPONENT(LevelSelect, Behaviour)
public:
    static void Reflect(TypeBuilder<LevelSelect>& t);

    /// The list's panel: off until Show.
    Ref<SceneObject> panel;
    /// Switched off while the list shows (the "Loading" text).
    Ref<SceneObject> loading;
    /// The parent of the tiles.
    Ref<Transform> grid;
    /// The tile copied for each level.
    Ref<LevelButton> levelButton;
    /// The "Continue" button's text: its scene text followed by the stored level's number.
    Ref<Label> continueLabel;
    int columns = 4;
    /// From one tile's centre to the next, canvas units.
    Vec2 spacing{240, 255};

    /// The tiles made by Show, in level order.
    std::vector<Ref<LevelButton>> tiles;

    /// Asks the next loader of `runner` to show the list instead of going on.
    static void Request(Runner& runner);
    /// Takes the request: whether there was one.
    static bool TakeRequest(Runner& runner);

    /// Shows the list (see above).
    void Show();
    /// Replays build index `level` when it is reached; does nothing otherwise.
    void Play(int level);

private:
    void Layout(int levels);
};

} // namespace sc
