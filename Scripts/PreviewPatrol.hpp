// A patroller as the throw preview sees it. It sits beside the SplineMover of an object whose
// clone takes part in the preview (the object, or one above it, carries a PredictionObject), and
// moves the clone along the mover's path during every prediction run, as the mover moves the
// object in the game: from where the object stands when the run begins, speed × fixed step
// before every step. A preview then shows the patrolling enemy or solid cube where the throw
// will meet it, not where it stood when the player aimed. On the game's object it does nothing.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/core/SplineMover.hpp"
#include "prediction/Objects/IPredictionPersistantObject.hpp"

namespace sc {

class PreviewPatrol : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(PreviewPatrol, Behaviour)
public:
    static void Reflect(TypeBuilder<PreviewPatrol>& t);

    void OnCreate() override;
    void OnPredictionBegin() override;
    void OnPhysicsStep() override;
    /// Its clone moves during a run, so it takes part in every run.
    bool MovesDuringRuns() const override { return inPreview_; }

private:
    /// The game's mover that this clone follows, found on the original's object.
    SplineMover* GameMover();

    bool inPreview_ = false;
    bool moving_ = false; // the game's mover goes on in this run
    Ref<SplineMover> mover_{"mover"};
    SplineMover::PathState state_;
};

} // namespace sc
