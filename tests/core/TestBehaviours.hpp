// Small behaviours that record what the engine calls, shared by the core tests.
#pragma once

#include "platform/core/GameObject.hpp"
#include "platform/core/Runner.hpp"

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
    Ref<GameObject> other{"other"};
    int count = 0;

    void Bump() { ++count; }
    void Add(int n) { count += n; }

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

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
