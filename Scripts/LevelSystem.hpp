// The level scene's keeper of the stored level. At start-up it appends the next level's
// number to the level caption (level 1 again after the last level) and switches off the scene objects that
// the current level does not use; a completion report with the current level's last number stores the next
// level, shows the next-level panel and stops game time (the next level's player cube starts it again). The
// panel's button goes back to the loader, which forwards to the stored level.
//
// The stored level ("level" in the preference store) indexes `levels`: entry i belongs to
// stored level i. A stored level outside the list leaves the objects as they are and ignores
// completion reports.
//
// A completion also keeps the level's result (LevelResults): the throws the launch controller
// counted against the level's `par`, and the next level as reached. The next-level panel reads
// the result from here.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

#include <string>
#include <vector>

namespace sc {

/// The designer's record for one stored level.
struct Level {
    std::string nameLevel;
    /// Objects switched off when this level starts.
    std::vector<Ref<SceneObject>> objectNoActive;
    /// The number whose completion report finishes this level.
    int lastCubValue = 0;

    void Fields(FieldVisitor& v) {
        SC_FIELD(v, nameLevel);
        SC_FIELD(v, objectNoActive);
        SC_FIELD(v, lastCubValue);
    }
};

class LevelSystem : public Behaviour {
    SC_COMPONENT(LevelSystem, Behaviour)
public:
    static void Reflect(TypeBuilder<LevelSystem>& t);

    std::vector<Level> levels;
    /// A second result panel; shown to the designer with the next-level panel.
    Ref<SceneObject> ReloadLevel;
    /// The next-level panel: inactive while playing, shown on completion.
    Ref<SceneObject> NextLevel;
    /// The level caption; its scene text is the prefix of the number.
    Ref<Label> mylevel;
    /// The fewest throws the level is known to be won in (the solver's, rewritten by make
    /// levels); 0: none known.
    int par = 0;

    /// Set by a completion: the throws it took, whether a result was kept before it, and
    /// whether it beat that one (or is the first).
    int throwsUsed = 0;
    bool hadResult = false;
    bool newBest = false;

    /// Switches off the current level's `objectNoActive`, in list order.
    void WorkObjectNextLevel();
    /// A completion report: `value` equal to the current level's `lastCubValue` stores the
    /// next level, shows the next-level panel and sets the time scale to 0.
    void ChekengNewLevel(int value);
    /// Back to the loader, which goes on with the stored level.
    void NextlevelScene();
    /// Stores level 0, then goes back to the loader.
    void NewGame();
    /// Goes to the loader with the levels reached shown, to choose one.
    void LevelsScene();

    void Start() override;

private:
    /// The current level's entry, or null when the stored level is outside `levels`.
    Level* Current();
    /// Keeps the played level's result and reaches the next level (see above).
    void KeepResult();
};

/// Loads build scene `buildIndex`, or the loader (build index 0) when the index lies outside
/// the build list: a level that moves on from the last scene goes back through the loader
/// instead of asking for a scene that does not exist.
void LoadLevelOrLoader(int buildIndex);

} // namespace sc
