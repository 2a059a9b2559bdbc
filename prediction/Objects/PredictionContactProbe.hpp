// Internal to the prediction module: notes a solid contact of a spawned copy in every step, for
// its recording (PredictionCoordinate::Contact).
//
// Where several contacts begin in one step, the one kept is the one met most from the side (the
// wall rather than the floor the copy slides on), and among equals the one at the lowest point:
// the order in which a world reports the contacts of a step is its own history, and the game's
// world and the prediction world must tell the same contact for the same step.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "prediction/Data/PredictionCoordinate.hpp"
#include "prediction/Objects/IPredictionPersistantObject.hpp"

namespace sc {

/// Added by the recording to every spawned copy it makes; not for scene files.
class PredictionContactProbe : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(PredictionContactProbe, Behaviour)
public:
    static void Reflect(TypeBuilder<PredictionContactProbe>&) {}

    /// The solid contact kept since the last Take (see above), then none.
    PredictionContact Take() {
        const PredictionContact c = contact_;
        contact_ = {};
        return c;
    }

    /// Whether `a`, begun in the same step as `b`, is the one to tell: the more from the side,
    /// then the lower point (x, then y, then z).
    static bool Before(const PredictionContact& a, const PredictionContact& b);

    void OnPredictionBegin() override { contact_ = {}; }
    void OnCollision(const Collision& collision) override;
    void OnCollision2D(const Collision2D& collision) override;

private:
    void Keep(const PredictionContact& c);

    PredictionContact contact_;
};

} // namespace sc
