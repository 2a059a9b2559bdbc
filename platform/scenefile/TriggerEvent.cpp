// The trigger relay (see TriggerEvent.hpp).
#include "platform/scenefile/TriggerEvent.hpp"

#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

namespace sc {

SC_REGISTER_COMPONENT(TriggerEvent)

void TriggerEvent::OnTriggerEnter(Collider& other) {
    Entered(other);
}

void TriggerEvent::OnTriggerEnter2D(Collider2D& other) {
    Entered(other);
}

void TriggerEvent::Entered(Component& other) {
    GameObject* g = other.OwnerOrNull();
    if (!g || (!tag.empty() && !g->CompareTag(tag))) return;
    ++count;
    onEnter.Invoke();
}

} // namespace sc
