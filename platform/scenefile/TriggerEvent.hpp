// A relay for wiring reactions in scene files without code: when a collider enters a trigger
// that this object takes part in (3D or 2D), and the other object's tag matches `tag` (an
// empty tag matches every object), `onEnter` is raised with its bindings.
#pragma once

#include "platform/core/SceneObject.hpp"

#include <string>

namespace sc {

class TriggerEvent final : public Behaviour {
    SC_COMPONENT(TriggerEvent, Behaviour)
public:
    static void Reflect(TypeBuilder<TriggerEvent>& t) {
        t.Field("tag", &TriggerEvent::tag).Field("onEnter", &TriggerEvent::onEnter);
        t.Runtime("count", &TriggerEvent::count);
        t.Menu("Events/Trigger Event");
    }

    /// Tag the other object must carry; empty: any object.
    std::string tag;
    SceneEvent onEnter;
    /// How many entries raised the event so far.
    int count = 0;

    void OnTriggerEntry(Collider& other) override;
    void OnTriggerEntry2D(Collider2D& other) override;

private:
    void Entered(Component& other);
};

} // namespace sc
