// Internal to the prediction module: notes the first solid contact of a spawned copy in every
// step, for its recording (PredictionCoordinate::Contact).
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

    /// The first solid contact begun since the last Take, then none.
    PredictionContact Take() {
        const PredictionContact c = contact_;
        contact_ = {};
        return c;
    }

    void OnPredictionBegin() override { contact_ = {}; }
    void OnCollision(const Collision& collision) override {
        if (contact_.hit || collision.contactCount() == 0) return;
        const ContactPoint& p = collision.GetContact(0);
        contact_ = {true, p.point, p.normal}; // from what was met towards the copy
    }
    void OnCollision2D(const Collision2D& collision) override;

private:
    PredictionContact contact_;
};

} // namespace sc
