// The loader scene's behaviour: it goes on with the stored level. Before the loader's first
// frame (whenever the loader is loaded) it loads the level scene that the stored level
// names; on the very first run it creates the stored level and starts the first level.
//
// The stored level is at once a build index (taken modulo the length of the build list, so
// any stored value lands inside the list) and the index of the level's entry in the
// LevelSystem's `levels`. A value whose remainder is 0 would name the loader itself and load
// it over and over; the loader starts the first level instead and stores its number, so that
// the two meanings of the value agree again (a new game, or a round of the levels finished).
//
// When a level asked for the list of levels (LevelSelect::Request), the loader stays and its
// LevelSelect shows the list instead; its "Continue" button calls ContinueLevel.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Continue : public Behaviour {
    SC_COMPONENT(Continue, Behaviour)
public:
    static void Reflect(TypeBuilder<Continue>& t) { t.Method("ContinueLevel", &Continue::ContinueLevel); }

    /// Loads the level scene of the stored level (see above); logs "Level = " and the build
    /// index it loads.
    void ContinueLevel();

    void Start() override;
};

} // namespace sc
