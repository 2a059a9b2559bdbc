// What a run tells: its listeners (OnSimulate, OnStep) and the game rules on clones and
// spawned copies (IPredictionPersistantObject), begun at the start of a run and stepped before
// every step.
#include "prediction/PredictionSystem.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/PredictionState.hpp"

#include <vector>

namespace sc {

Event<int>& PredictionSystem::OnSimulate() {
    return GetState().onSimulate;
}

Event<int>& PredictionSystem::OnStep() {
    return GetState().onStep;
}

// --- Game rules on clones and copies --------------------------------------------------------

void PredictionSystem::AddRules(SceneObject& root, bool spawned) {
    State& state = GetState();
    // A clone whose rules move it takes part in every run (Objects::Cullable).
    PredictionObject* mirror = spawned ? nullptr : root.Get<PredictionObject>();
    PredictionObject* original = mirror ? mirror->Other() : nullptr;
    std::vector<SceneObject*> pending{&root};
    while (!pending.empty()) {
        SceneObject* g = pending.back();
        pending.pop_back();
        for (const auto& c : g->components()) {
            if (c->IsDestroyed() || dynamic_cast<PredictionObject*>(c.get())) continue;
            auto* behaviour = dynamic_cast<Behaviour*>(c.get());
            auto* rule = dynamic_cast<IPredictionPersistantObject*>(c.get());
            if (!behaviour || !rule) continue;
            state.rules.push_back({Ref<Behaviour>(behaviour), rule, Ref<SceneObject>(&root), spawned});
            state.steppedRulesStale = true;
            if (original && rule->MovesDuringRuns()) original->movesInRuns_ = true;
        }
        for (const auto& child : g->children())
            pending.push_back(child.get());
    }
}

void PredictionSystem::DropGoneRules() {
    auto& rules = GetState().rules;
    std::erase_if(rules, [](const State::Rule& r) { return r.behaviour.Get() == nullptr; });
}

void PredictionSystem::BeginRules(const SceneObject* copy) {
    // By index: a rule's hook may make clones (a rule that spawns), which appends.
    auto& rules = GetState().rules;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const State::Rule& r = rules[i];
        Behaviour* b = r.behaviour.Get();
        if (!b || !b->IsLive()) continue;
        if (copy ? r.root.Get() != copy : r.spawned) continue;
        try {
            r.rule->OnPredictionBegin();
        } catch (...) {
            Runner::Current().ReportHookError(b, "OnPredictionBegin", std::current_exception());
        }
    }
}

void PredictionSystem::StepRules() {
    State& state = GetState();
    auto& rules = state.rules;
    auto& stepped = state.steppedRules;
    if (state.steppedRulesStale) {
        stepped.clear();
        // A spawned copy's rules stay listed: a launch may switch the copy on during the run.
        for (std::size_t i = 0; i < rules.size(); ++i)
            if (const Behaviour* b = rules[i].behaviour.Get(); b && (b->IsLive() || rules[i].spawned))
                stepped.push_back(static_cast<std::uint32_t>(i));
        state.steppedRulesStale = false;
    }
    // By index: a rule's hook may make clones (a rule that spawns), which appends.
    for (std::size_t k = 0; k < stepped.size(); ++k) {
        const std::uint32_t i = stepped[k];
        if (i >= rules.size()) continue;
        Behaviour* b = rules[i].behaviour.Get();
        if (!b || !b->IsLive()) continue;
        // Reported and gone on with, as the frame loop does with a game scene's hook.
        try {
            b->OnPhysicsStep();
        } catch (...) {
            Runner::Current().ReportHookError(b, "OnPhysicsStep", std::current_exception());
        }
    }
}

} // namespace sc
