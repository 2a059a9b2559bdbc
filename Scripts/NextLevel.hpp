// Sits on the object that holds a level's numbered cubes among its descendants. It keeps the
// list of those cubes (enemies left out), switches their box colliders between trigger and
// solid by number, and moves the game on: its next-level button loads a scene by name, the
// last cube taken off the list loads the next scene 2000 ms later, and the object losing all
// its children loads the next scene at once. A next scene past the end of the build list is
// the loader's: the game goes on with the stored level there.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/core/Task.hpp"
#include "platform/ui/Button.hpp"

#include <string>
#include <vector>

namespace sc {

class Cube;

class NextLevel : public Behaviour {
    SC_COMPONENT(NextLevel, Behaviour)
public:
    static void Reflect(TypeBuilder<NextLevel>& t);

    /// The scene (by its build-list name) that the next-level button loads.
    std::string nameNextScene;
    Ref<SceneObject> _bannerFinish;
    Ref<Button> butonNextlevel;
    /// The level's numbered cubes, without those tagged "Enemy"; filled before the first frame.
    std::vector<Ref<Cube>> _cube;

    /// Takes `cube` off the list (its first occurrence); once the list is empty, loads the
    /// next scene 2000 ms of real time later. Returns at once; the wait is a delayed task.
    Task RemoveCube(Cube* cube);
    /// Cubes numbered `index` become triggers (they can be absorbed), all others solid.
    void TriggerChangeUp(int index);
    /// Every cube becomes a trigger.
    void TriggerChangeDown();

    void Start() override;
    void Update() override;

private:
    void SetTriggers(bool (*rule)(int number, int index), int index);
};

} // namespace sc

// Cube holds a Ref<NextLevel>; NextLevel holds Ref<Cube>s. A Ref needs its target complete
// somewhere in the translation unit, so Cube comes in here, after NextLevel is complete.
#include "Scripts/Cube.hpp"
