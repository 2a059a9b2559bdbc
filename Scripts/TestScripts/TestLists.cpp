/*
 * Start logs the list's raw size, empty references included, while Update skips those and stops at
 * the first match.
 */
#include "Scripts/TestScripts/TestLists.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Log.hpp"

#include <string>

namespace sc {

namespace {
constexpr int kOpensOnSpace = 2;
}

void TestLists::Reflect(TypeBuilder<TestLists>& t) {
    t.Field("_gates", &TestLists::_gates);
}

void TestLists::Start() {
    DevLog::Line("_gates.Count = " + std::to_string(_gates.size()));
}

void TestLists::Update() {
    if (!Input::KeyPressed(KeyCode::Space)) return;
    for (const Ref<TestClassGate>& entry : _gates) {
        TestClassGate* gate = entry.Get();
        if (gate && gate->countOpen == kOpensOnSpace) {
            // Activate leaves countOpen unchanged, so another press finds the same gate again.
            gate->Activate();
            return;
        }
    }
}

} // namespace sc
