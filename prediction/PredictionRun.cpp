// The run: anchor, step the prediction worlds, record; and the transforms that follow every
// step of it.
#include "prediction/PredictionSystem.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/PredictionState.hpp"

namespace sc {

// --- Run -----------------------------------------------------------------------------------

void PredictionSystem::Simulate(int iterations) {
    State& state = GetState();
    // A run asked for from inside a run (a listener or a rule) would re-anchor mid-flight.
    if (state.running) throw PredictionError("Simulate called during a prediction run");
    state.running = true;
    state.runOnClock = false;
    state.runFixedTime = Runner::Current().time.fixedTime;
    state.endRequested = false;
    state.stepsDone = 0;
    state.runTime = 0;
    // The 3D world's transforms follow its bodies only where someone reads them during the
    // run; the others are written once, when the run ends (or fails).
    PhysicsScene held = state.physics3D->IsLoaded() ? state.physics3D->Physics() : PhysicsScene{};
    struct Done {
        State& s;
        PhysicsScene& held;
        ~Done() {
            s.running = false;
            held.HoldWriteBack(false);
        }
    } done{state, held};
    DropGoneRules();
    Objects::Anchor();
    BeginRules(nullptr);
    Record::Prepare();
    FollowWatched();
    held.HoldWriteBack(true);
    Objects::Reach(true, iterations);
    Objects::AnchorContacts();
    state.steppedRulesStale = true; // who takes part is known now
    for (int i = 0; i < iterations && !state.endRequested; ++i) {
        if (i > 0 && Objects::ReachOutdated()) Objects::Reach(false, iterations - i);
        // Read afresh every step: a callback may change the fixed step between steps.
        float step = Time::fixedStep();
        StepRules();
        Scenes::Simulate(step);
        state.runTime += step;
        Record::Iterate();
        state.stepsDone = i + 1;
        if (!state.onStep.Empty()) state.onStep.Raise(i + 1);
    }
    held.HoldWriteBack(false);
    Record::Finish();
    state.running = false;
    state.ranOnce = true;
    state.runVersion = state.objects.Version();
    Event<int>& finished = state.onSimulate;
    if (!finished.Empty()) finished.Raise(iterations);
}

void PredictionSystem::EndRun() {
    State& state = GetState();
    if (state.running) state.endRequested = true;
}

int PredictionSystem::StepsDone() {
    return GetState().stepsDone;
}

bool PredictionSystem::ReachChanged() {
    return Objects::ReachChanged();
}

bool PredictionSystem::ReachMoving() {
    return Objects::ReachMoving();
}

void PredictionSystem::NoteOnClock() {
    State& state = GetState();
    if (state.running) state.runOnClock = true;
}

void PredictionSystem::Follow(SceneObject* root) {
    if (!root) return;
    State& state = GetState();
    auto& pending = state.walk;
    pending.clear();
    pending.push_back(root);
    while (!pending.empty()) {
        SceneObject* g = pending.back();
        pending.pop_back();
        if (Body* body = g->Get<Body>(); body && !body->followsEveryStep()) {
            body->SetFollowsEveryStep(true);
            state.followers.push_back(Ref<Body>(body));
        }
        for (const auto& child : g->children())
            pending.push_back(child.get());
    }
}

void PredictionSystem::FollowWatched() {
    State& state = GetState();
    for (const Ref<Body>& r : state.followers)
        if (Body* body = r.Get()) body->SetFollowsEveryStep(false);
    state.followers.clear();
    for (const auto& item : state.recordPrefabs)
        Follow(item.value->Instance());
    for (const auto& item : state.recordObjects)
        if (PredictionObject* original = item.value.Get())
            if (PredictionObject* clone = original->Other()) Follow(clone->OwnerOrNull());
    for (const State::Rule& r : state.rules)
        Follow(r.root.Get());
}

} // namespace sc
