// Small helpers shared by the game's behaviours: clear errors for scene data that lacks a
// component or an object a behaviour needs, and the error channel of the handlers that run
// to completion at once (an absorption, a gate's trigger) so that a failure inside one never
// reaches the code that called it.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <exception>
#include <string>

namespace sc {

/// "Type on 'path'" for error lines about `who`.
inline std::string Describe(const Component& who) {
    const SceneObject* g = who.OwnerOrNull();
    return std::string(who.Type().name) + " on '" + (g ? g->Path() : std::string("?")) + "'";
}

/// The component T on `on`; raises AbsentRefError naming `who` and `what` when absent.
template <class T>
T& MustGet(const SceneObject& on, const Component& who, const char* what) {
    if (T* t = on.Get<T>()) return *t;
    throw AbsentRefError(Describe(who) + ": " + what + " '" + on.Path() + "' carries no " + T::kTypeName);
}

/// Parent transform of `who`'s object; raises AbsentRefError when it is a root.
inline Transform& RequireParent(const Component& who) {
    if (Transform* p = who.transform().parent()) return *p;
    throw AbsentRefError(Describe(who) + " needs a parent object");
}

/// Runs `body` to completion; an exception inside goes to the engine's error log as
/// "Error in Type.name on 'path': what" instead of to the caller, whose remaining steps go on.
template <class F>
void RunToCompletion(const Component& who, const char* name, F&& body) {
    try {
        body();
    } catch (...) {
        if (Runner* r = Runner::CurrentOrNull()) r->ReportHookError(&who, name, std::current_exception());
    }
}

} // namespace sc
