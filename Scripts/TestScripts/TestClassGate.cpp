/*
 * Start caches the object's mesh renderer and Activate recolours that renderer's material, so
 * Start has to come first.
 */
#include "Scripts/TestScripts/TestClassGate.hpp"

namespace sc {

void TestClassGate::Reflect(TypeBuilder<TestClassGate>& t) {
    t.Field("_colorWin", &TestClassGate::_colorWin)
        .Field("countOpen", &TestClassGate::countOpen)
        .Runtime("_meshRenderer", &TestClassGate::_meshRenderer);
    t.Method("Activate", &TestClassGate::Activate);
}

void TestClassGate::Start() {
    _meshRenderer = Get<MeshRenderer>();
}

void TestClassGate::Activate() {
    // Needs a MeshRenderer on this object, found by Start.
    _meshRenderer->material().SetColor(_colorWin);
}

} // namespace sc
