/*
 * Every frame steps the object towards the target's current position, so a moving target is
 * followed.
 */
#include "Scripts/TestScripts/TestMovement.hpp"

#include "platform/core/Runner.hpp"

namespace sc {

void TestMovement::Reflect(TypeBuilder<TestMovement>& t) {
    t.Field("target", &TestMovement::target).Field("speed", &TestMovement::speed);
}

void TestMovement::Update() {
    Transform& self = transform();
    // Speed 3 over a 0.02 s frame gives a 0.06 unit step.
    self.SetPosition(Vec3::StepToward(self.position(), target->position(), speed * Time::frameStep()));
}

} // namespace sc
