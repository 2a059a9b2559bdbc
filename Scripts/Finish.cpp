#include "Scripts/Finish.hpp"

#include "Scripts/Support.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/ui/Graphic.hpp"

#include <vector>

namespace sc {

void Finish::Reflect(TypeBuilder<Finish>& t) {
    t.Field("_colorWin", &Finish::_colorWin)
        .Field("countOpen", &Finish::countOpen)
        .Runtime("_meshRenderer", &Finish::_meshRenderer)
        .Runtime("open", &Finish::open_);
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
    if (!open_) FadeLabels(_colorWin.a);
    open_ = true;
    Sound::Play(SoundCue::GateOpen);
}

void Finish::FadeLabels(float alpha) {
    // The gate's own labels and its children's: what is painted on its faces. Deeper ones
    // belong to parts of their own (a banner over a goal), which keep their look.
    std::vector<SceneObject*> on{&sceneObject()};
    for (const auto& child : sceneObject().children())
        on.push_back(child.get());
    for (SceneObject* g : on)
        for (Label* label : g->GetAll<Label>()) {
            const Rgba c = label->color(), rim = label->outlineColor();
            label->SetColor({c.r, c.g, c.b, c.a * alpha});
            label->SetOutline({rim.r, rim.g, rim.b, rim.a * alpha}, label->outlineWidth());
        }
}

void Finish::OnTriggerEntry(Collider& other) {
    RunToCompletion(*this, "OnTriggerEntry", [&] {
        if (other.sceneObject().HasTag("Player")) sceneObject().SetActive(false);
    });
}

} // namespace sc
