#include "Scripts/PreviewGroundPiece.hpp"

#include "Scripts/LevelDestroed.hpp"
#include "platform/physics/Physics.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

namespace sc {

void PreviewGroundPiece::Reflect(TypeBuilder<PreviewGroundPiece>&) {}

void PreviewGroundPiece::OnCreate() {
    inPreview_ = PredictionSystem::Clone::Flag();
}

void PreviewGroundPiece::SetOrder(LevelDestroed* breaker, std::size_t index) {
    breaker_ = breaker;
    index_ = index;
}

const PreviewGroundPiece* PreviewGroundPiece::GamePiece() {
    if (const PreviewGroundPiece* p = gamePiece_.Get()) return p;
    const PredictionObject* mirror = PredictionObject::Above(sceneObject());
    SceneObject* original = mirror ? mirror->Counterpart(sceneObject()) : nullptr;
    gamePiece_ = original ? original->Get<PreviewGroundPiece>() : nullptr;
    return gamePiece_.Get();
}

void PreviewGroundPiece::OnPhysicsStep() {
    if (!inPreview_) return;
    // Looked up once: this runs before every step of every run, for every piece taking part.
    if (!body_) {
        body_ = Get<Body>();
        collider_ = Get<MeshCollider>();
    }
    Body* body = body_.Get();
    if (!body || !body->kinematic()) return; // falling already (in the game, or let go in this run)
    const PreviewGroundPiece* piece = GamePiece();
    const LevelDestroed* breaker = piece ? piece->breaker_.Get() : nullptr;
    if (!breaker || !breaker->Shattering()) return;
    // The game's step count before the step this run takes now: the game lets a piece go before
    // the step that brings its count to the piece's fall step, and so does this.
    const int due = breaker->FallStep(piece->index_);
    if (due < 0) return;
    // Taking part, it falls in this run or later, at a step of the game's clock: a run begun
    // at another step of the game would show it falling at another step.
    PredictionSystem::NoteOnClock();
    if (due > breaker->StepsSoFar() + PredictionSystem::StepsDone() + 1) return;
    body->SetKinematic(false);
    if (MeshCollider* collider = collider_.Get()) collider->SetTrigger(true);
}

} // namespace sc
