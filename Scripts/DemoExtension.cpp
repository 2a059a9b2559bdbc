#include "Scripts/DemoExtension.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/Task.hpp"

namespace sc {

namespace {

double Milliseconds(float seconds) {
    return static_cast<double>(seconds) * 1000.0;
}

// The handles are taken by value: the coroutine frame keeps them, and they read as absent
// once their target is gone.
Task SwitchOffBody(Ref<Body> body, double ms) {
    co_await Delay{ms};
    const Runner* runner = Runner::CurrentOrNull();
    if (!runner || !runner->playing()) co_return;
    if (Body* b = body.Get()) b->sceneObject().SetActive(false);
}

Task SwitchOffObject(Ref<Transform> transform, double ms) {
    co_await Delay{ms};
    if (Transform* t = transform.Get()) t->sceneObject().SetActive(false);
}

} // namespace

void DemoExtension::EnabledObject(Body& _rb, float time) {
    SwitchOffBody(Ref<Body>(&_rb), Milliseconds(time));
}

void DemoExtension::Enabled(Transform& transform, float time) {
    SwitchOffObject(Ref<Transform>(&transform), Milliseconds(time));
}

} // namespace sc
