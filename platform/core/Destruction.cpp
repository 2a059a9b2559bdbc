// Destruction: immediate (hooks run and handles read absent before it returns) and deferred to
// the end of the frame or a later game time.
#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"

#include <algorithm>

namespace sc {

void SceneObject::DestroyTree() {
    auto self = std::static_pointer_cast<SceneObject>(shared_from_this());
    // Disable first, so every OnDisabled runs before any OnDestroyed of the subtree.
    if (hierarchyActive_) ApplyActivation(false);
    while (!children_.empty()) {
        auto child = children_.back();
        child->DestroyTree();
        if (!children_.empty() && children_.back() == child) children_.pop_back();
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        auto c = components_[i];
        if (c->IsDestroyed()) continue;
        DestroyComponentHooks(*c);
    }
    MarkDestroyed();
    if (parent_)
        parent_->DetachChild(*this);
    else if (scene_)
        scene_->DetachRoot(*this);
}

void DestroyNow(Object* o) {
    if (!o || o->IsDestroyed()) return;
    if (auto* g = dynamic_cast<SceneObject*>(o)) {
        g->DestroyTree();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(o)) {
        if (dynamic_cast<Transform*>(c)) {
            DevLog::Error("Destroying a Transform is not allowed; destroy its scene object instead");
            return;
        }
        if (SceneObject* g = c->OwnerOrNull())
            if (Component* dependant = g->DependentOn(*c)) {
                DevLog::Error("Cannot destroy " + c->Type().name + " on '" + g->Path() +
                              "': " + dependant->Type().name + " requires it");
                return;
            }
        auto keep = c->shared_from_this();
        DestroyComponentHooks(*c);
        // A hook that asked for this component's destruction again leaves it to the first ask.
        if (!c->IsDestroyed()) return;
        if (SceneObject* g = c->OwnerOrNull()) {
            auto& list = g->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                       list.end());
        }
        return;
    }
    o->MarkDestroyed();
}

void Destroy(Object* o, float delaySeconds) {
    if (!o || o->IsDestroyed()) return;
    // Deferred by the runner the object belongs to.
    Runner* r = Runner::CurrentOrNull();
    if (auto* g = dynamic_cast<SceneObject*>(o); g && g->scene())
        r = g->scene()->FindRunner();
    else if (auto* c = dynamic_cast<Component*>(o))
        r = c->FindRunner();
    if (r)
        r->DestroyLater(*o, delaySeconds);
    else
        DestroyNow(o);
}

} // namespace sc
