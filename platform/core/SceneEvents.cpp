// Scene events and calls by name: the operations a component registers, called from scene
// data (button presses, trigger relays) and from delayed calls.
#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"

#include <variant>

namespace sc {

// True means an operation was found and called; an exception from it passes to the caller. A
// component target is searched alone, while an object target tries its components in order and
// stops at the first match.
bool CallByName(Object& target, std::string_view method, const MethodArg& arg) {
    if (auto* c = dynamic_cast<Component*>(&target)) {
        if (const MethodInfo* m = c->Type().FindMethod(method)) {
            m->call(*c, arg);
            return true;
        }
        return false;
    }
    if (auto* g = dynamic_cast<SceneObject*>(&target)) {
        // Handled before the components, so an operation of this name on one of them is not
        // reached through the object. An argument that is neither bool nor int means true; int 0
        // means false and 2 means true.
        if (method == "SetActive") {
            bool on = true;
            if (auto b = std::get_if<bool>(&arg)) on = *b;
            if (auto i = std::get_if<int>(&arg)) on = *i != 0;
            g->SetActive(on);
            return true;
        }
        // The size is read again on each pass, because a called operation may change the list.
        for (std::size_t i = 0; i < g->components().size(); ++i) {
            auto c = g->components()[i];
            if (c->IsDestroyed()) continue;
            if (const MethodInfo* m = c->Type().FindMethod(method)) {
                m->call(*c, arg);
                return true;
            }
        }
    }
    return false;
}

void SceneEvent::Raise() {
    // Copies: a reaction may change the event it was raised from.
    auto bindingsNow = bindings;
    // Bindings run in order, before the listeners. A missing target, unknown operation or standard
    // exception is logged, and the next binding still runs.
    for (auto& b : bindingsNow) {
        Object* target = b.target.GetObject();
        if (!target) {
            DevLog::Error("Scene event: the target of '" + b.method + "' is missing");
            continue;
        }
        try {
            if (!CallByName(*target, b.method, b.arg))
                DevLog::Error("Scene event: '" + target->DisplayName() + "' has no operation '" + b.method +
                              "'");
        } catch (const std::exception& e) {
            DevLog::Error("Scene event: " + b.method + " on '" + target->DisplayName() +
                          "' failed: " + e.what());
        }
    }
    listeners_.RaiseEach([] { DevLog::Error("Scene event listener failed: " + CurrentExceptionText()); });
}

} // namespace sc
