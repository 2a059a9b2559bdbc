// A trigger counter for trial scenes and for the throw-away copy that the scene-simulation
// predictor flies: it doubles `Lastindex` each time it enters a numbered cube that bears
// exactly that number, and counts those touches. Any other trigger changes nothing.
//
// It writes "Yess" to the debug log every frame and "Coll <name>" on every trigger entry, as
// a trace of what a trial run went through.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Simulated : public Behaviour {
    SC_COMPONENT(Simulated, Behaviour)
public:
    static void Reflect(TypeBuilder<Simulated>& t);

    /// The number of the next cube that counts; doubled by each one.
    int Lastindex = 2;
    /// Scene data that nothing reads.
    int start = 0;

    int touches() const { return countTouches; }

    void Update() override;
    void OnTriggerEntry(Collider& other) override;

private:
    int countTouches = 0;
};

} // namespace sc
