// The finished level's panel, filled in when it shows: the level's result (its stars, the
// throws it took and the best chain of one throw) under a title naming the level, and, after
// the last level, a caption saying that every level is done and a button to play again in
// place of "Next". While it shows, the HUD buttons that would leave it (the restart, the
// pause) step aside: the panel's own button is the way on.
//
// Stars: three for a level won in no more throws than it has numbered cubes (chains make that
// possible), two for two throws more, one otherwise.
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

    /// The number of stars for `throws` in a level of `cubes` numbered cubes.
    static int StarsFor(int throws, int cubes);

    void OnEnabled() override;
};

} // namespace sc
