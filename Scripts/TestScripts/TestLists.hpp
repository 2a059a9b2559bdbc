// The gate list of a trial scene: it reports how many gates it holds before its first frame
// and, when the Space key is pressed, activates the first gate whose `countOpen` is 2. A gate
// of the list that has since been destroyed is passed over.
#pragma once

#include "Scripts/TestScripts/TestClassGate.hpp"
#include "platform/core/SceneObject.hpp"

#include <vector>

namespace sc {

class TestLists : public Behaviour {
    SC_COMPONENT(TestLists, Behaviour)
public:
    static void Reflect(TypeBuilder<TestLists>& t);

    void Start() override;
    void Update() override;

private:
    std::vector<Ref<TestClassGate>> _gates;
};

} // namespace sc
