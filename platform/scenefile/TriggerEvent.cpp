// The trigger relay (see TriggerEvent.hpp).
#include "platform/scenefile/TriggerEvent.hpp"

#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

namespace sc {

void TriggerEvent::OnTriggerEntry(Collider& other) {
    Entered(other);
}

void TriggerEvent::OnTriggerEntry2D(Collider2D& other) {
    Entered(other);
}

// Shared by 3D and 2D entries. A collider without an owner is ignored even when `tag` is empty.
void TriggerEvent::Entered(Component& other) {
    SceneObject* g = other.OwnerOrNull();
    if (!g || (!tag.empty() && !g->HasTag(tag))) return;
    // Counted before raising, so bindings of onEnter already see this entry in `count`.
    ++count;
    onEnter.Raise();
}

} // namespace sc
