#include "Scripts/Finish.hpp"

#include "Scripts/Support.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/physics/Physics.hpp"

namespace sc {

void Finish::Reflect(TypeBuilder<Finish>& t) {
    t.Field("_colorWin", &Finish::_colorWin)
        .Field("countOpen", &Finish::countOpen)
        .Runtime("_meshRenderer", &Finish::_meshRenderer);
    t.Method("Finishactive", &Finish::Finishactive);
}

void Finish::Start() {
    _meshRenderer = Get<MeshRenderer>();
}

void Finish::Finishactive() {
    // A gate that was never active has not looked its renderer up yet.
    if (!_meshRenderer) _meshRenderer = Get<MeshRenderer>();
    _meshRenderer->material().SetColor(_colorWin);
    MustGet<BoxCollider>(sceneObject(), *this, "the gate").SetTrigger(true);
    Sound::Play(SoundCue::GateOpen);
}

void Finish::OnTriggerEntry(Collider& other) {
    RunToCompletion(*this, "OnTriggerEntry", [&] {
        if (other.sceneObject().HasTag("Player")) sceneObject().SetActive(false);
    });
}

} // namespace sc
