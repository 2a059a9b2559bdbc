// Small behaviours that record what the engine calls, shared by the core tests.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <string>
#include <vector>

namespace sc::test {

/// Appends "<name>.<Hook>" to a shared journal for every hook it receives.
class Recorder : public Behaviour {
    SC_COMPONENT(Recorder, Behaviour)
public:
    static void Reflect(TypeBuilder<Recorder>& t) {
        t.Field("label", &Recorder::label);
        t.Field("other", &Recorder::other);
        t.Field("count", &Recorder::count);
        t.Method("Bump", &Recorder::Bump);
        t.Method("Add", &Recorder::Add);
    }
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }

    std::string label = "r";
    Ref<SceneObject> other;
    int count = 0;

    void Bump() { ++count; }
    void Add(int n) { count += n; }

    void OnCreate() override { Note("OnCreate"); }
    void OnEnabled() override { Note("OnEnabled"); }
    void OnDisabled() override { Note("OnDisabled"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void AfterUpdate() override { Note("AfterUpdate"); }
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
    void OnDestroyed() override { Note("OnDestroyed"); }

private:
    void Note(const char* hook) { Journal().push_back(label + "." + hook); }
};

/// Counts journal entries equal to `entry`.
inline int CountOf(const std::string& entry) {
    int n = 0;
    for (auto& e : Recorder::Journal())
        if (e == entry) ++n;
    return n;
}

} // namespace sc::test
