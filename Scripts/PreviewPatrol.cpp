#include "Scripts/PreviewPatrol.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

namespace sc {

void PreviewPatrol::Reflect(TypeBuilder<PreviewPatrol>&) {}

void PreviewPatrol::OnCreate() {
    inPreview_ = PredictionSystem::Clone::Flag();
}

SplineMover* PreviewPatrol::GameMover() {
    if (SplineMover* m = mover_.Get()) return m;
    const PredictionObject* mirror = PredictionObject::Above(sceneObject());
    SceneObject* original = mirror ? mirror->Counterpart(sceneObject()) : nullptr;
    mover_ = original ? original->Get<SplineMover>() : nullptr;
    return mover_.Get();
}

void PreviewPatrol::OnPredictionBegin() {
    if (!inPreview_) return;
    // The clone stands where the game's object stands (anchoring); the path goes on from the
    // point the game's mover heads for. A mover switched off (or one that has not started, and
    // so has not put its object on the path yet) leaves the clone where it is.
    const SplineMover* mover = GameMover();
    moving_ = mover && mover->IsLive() && mover->started();
    if (moving_) state_ = mover->state();
}

void PreviewPatrol::OnPhysicsStep() {
    if (!inPreview_ || !moving_) return;
    const SplineMover* mover = mover_.Get();
    if (!mover) return;
    // Written as the mover writes its object: on every step that takes it further.
    const float distance = mover->speed * Time::fixedStep();
    if (state_.finished || mover->points.size() < 2 || !(distance > 0)) return;
    Vec3 at = transform().position();
    SplineMover::Advance(mover->points, mover->loop, state_, at, distance);
    transform().SetPosition(at);
}

} // namespace sc
