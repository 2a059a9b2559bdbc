// The finish line of the trial scenes. When an object tagged "Player" enters its trigger it
// sets off two bursts, shows the "level complete" caption and, 2 s of game time later, stores
// the next level and loads the next scene of the build list; from the last scene it goes to
// build index 2 (the first trial scene after the loader and the first level).
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/ui/Graphic.hpp"

namespace sc {

class TestFinish : public Behaviour {
    SC_COMPONENT(TestFinish, Behaviour)
public:
    static void Reflect(TypeBuilder<TestFinish>& t);

    Ref<ParticleEffect> rightSalut;
    Ref<ParticleEffect> leftSalut;

    void OnTriggerEntry(Collider& other) override;

private:
    /// Called by name, 2 s after the player crossed the line.
    void NextLevel();

    Ref<Label> _textLevelComplete;
};

} // namespace sc
