#include "Scripts/PreviewCube.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/Finished.hpp"
#include "Scripts/PreviewThrow.hpp"
#include "platform/core/Runner.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

namespace sc {

void PreviewCube::Reflect(TypeBuilder<PreviewCube>& t) {
    t.Runtime("number", &PreviewCube::number).Runtime("absorbable", &PreviewCube::absorbable);
}

void PreviewCube::OnCreate() {
    inPreview_ = PredictionSystem::Clone::Flag();
    // The copy is made with every component before it is stripped, so the cube's own data is
    // still there to read on the clone too.
    if (const Cube* cube = Get<Cube>()) {
        number = cube->cubeTypes.Value;
        absorbable = number >= 1 && cube->colorsList.size() > static_cast<std::size_t>(number);
    }
}

void PreviewCube::OnTriggerEntry(Collider& other) {
    if (!inPreview_ || !absorbable) return;
    PreviewThrow* thrown = other.sceneObject().Get<PreviewThrow>();
    if (!thrown || thrown->number != number) return;
    Transform* parent = transform().parent();
    if (!parent) return; // the game's cube cannot be absorbed either
    OpenNextGate();
    thrown->Absorbed(parent->localScale(), GameCube());
    parent->sceneObject().SetActive(false);
}

Cube* PreviewCube::GameCube() const {
    const PredictionObject* mirror = PredictionObject::Above(sceneObject());
    SceneObject* original = mirror ? mirror->Counterpart(sceneObject()) : nullptr;
    return original ? original->Get<Cube>() : nullptr;
}

void PreviewCube::OpenNextGate() const {
    // The gate the game's registry would open, and in the preview its clone.
    const Finished* gates = Runner::Current().FindFirstActive<Finished>();
    if (!gates) return;
    for (const auto& ref : gates->Gates()) {
        const Finish* gate = ref.Get();
        if (!gate || gate->countOpen != number + 1) continue;
        const PredictionObject* original = gate->Get<PredictionObject>();
        PredictionObject* clone = original && original->IsOriginal() ? original->Other() : nullptr;
        if (clone)
            if (BoxCollider* box = clone->Get<BoxCollider>()) box->SetTrigger(true);
        return;
    }
}

} // namespace sc
