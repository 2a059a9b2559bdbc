// The finished level's panel, filled in when it shows: the level's result (its stars, the
// throws it took against the level's par and the best chain of one throw) under a title naming
// the level, a line comparing it with the best result kept before, and, after the last level,
// a caption saying that every level is done and a button to play again in place of "Next".
// While it shows, the HUD buttons that would leave it (the restart, the pause) step aside: the
// panel's own buttons are the way on.
//
// The level system has kept the result by the time the panel shows (LevelSystem, LevelResults):
// the stars are those of LevelResults::StarsFor, three at par or better.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

#include <string>
#include <vector>

namespace sc {

class WinPanel : public Behaviour {
    SC_COMPONENT(WinPanel, Behaviour)
public:
    static void Reflect(TypeBuilder<WinPanel>& t);

    Ref<Label> title;
    Ref<Label> stars;
    Ref<Label> result;
    /// "New best!" when the win beats the result kept before, "Best: N throws" when one kept
    /// before stays better, empty on the level's first win.
    Ref<Label> record;
    /// The caption the level system writes ("Next: level 4"), replaced after the last level.
    Ref<Label> caption;
    /// The text of the panel's button.
    Ref<Label> buttonText;
    /// Switched off while the panel shows.
    std::vector<Ref<SceneObject>> hideWhileShown;
    /// The texts after the last level.
    std::string lastTitle = "All levels done!";
    std::string lastCaption = "Again from level 1";
    std::string lastButton = "Play again";

    void OnEnabled() override;
};

} // namespace sc
