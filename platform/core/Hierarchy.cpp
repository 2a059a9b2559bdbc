// The hierarchy: parents, children and sibling order, scene membership, and how the active
// state of an object spreads to its subtree.
#include "platform/core/Log.hpp"
#include "platform/core/ObjectModelDetail.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"

#include <algorithm>

namespace sc {

using detail::GuardedHook;
using detail::ParentTransform;
using detail::SafeInverseScale;

Transform* Transform::parent() const {
    return ParentTransform(*this);
}

// Works in a fixed order: read the world pose, take the object out of its old list, put it in the
// new one, rewrite the local pose, then refresh activation. A null newParent makes the object a
// root. Passing the current parent returns at once, so the sibling order stays as it was.
void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    SceneObject& self = sceneObject();
    if (newParent == parent()) return;
    // Refuse cycles: a transform cannot go under itself or its own descendant.
    for (Transform* t = newParent; t; t = t->parent())
        if (t == this) {
            DevLog::Error("SetParent: '" + self.name() + "' cannot become a child of its own descendant");
            return;
        }
    // Read before detaching, because the world pose depends on the old parent chain.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = worldScale();
    // The watched transforms below go with this one: the new parents count them instead.
    const std::int64_t watched = watchers_.n;
    // With a count of 3 here, each old ancestor loses 3 and each new one gains 3 below; this
    // transform's own count stays.
    if (watched > 0)
        for (Transform* t = parent(); t; t = t->parent())
            t->watchers_.n -= watched;

    // Holds the object while it is in no list, so that leaving the old one cannot destroy it.
    std::shared_ptr<SceneObject> owned;
    if (SceneObject* p = self.parentObject())
        owned = p->DetachChild(self);
    else if (self.scene())
        owned = self.scene()->DetachRoot(self);
    if (!owned) owned = std::static_pointer_cast<SceneObject>(self.shared_from_this());

    if (newParent) {
        newParent->sceneObject().AddChild(owned);
    } else {
        // DetachChild leaves the scene pointer set, so a child that becomes a root stays in its
        // own scene; the active scene serves only an object that has none.
        Scene* s = self.scene() ? self.scene() : &Runner::Current().activeScene();
        s->AddRoot(owned);
    }
    if (keepWorldPose) {
        localPosition_ = newParent ? newParent->PointToLocal(wp) : wp;
        localRotation_ = (newParent ? newParent->rotation().Inverse() * wr : wr).Normalized();
        localScale_ = newParent ? Vec3::Scale(ws, SafeInverseScale(newParent->worldScale())) : ws;
    }
    if (watched > 0)
        for (Transform* t = parent(); t; t = t->parent())
            t->watchers_.n += watched;
    Touch();
    // Comes last, since the new active state is worked out from the new parent or scene.
    self.RefreshActivation();
}

int Transform::childCount() const {
    SceneObject* g = OwnerOrNull();
    return g ? static_cast<int>(g->children().size()) : 0;
}

Transform* Transform::GetChild(int index) const {
    SceneObject* g = OwnerOrNull();
    if (!g || index < 0 || index >= static_cast<int>(g->children().size())) return nullptr;
    return &g->children()[static_cast<std::size_t>(index)]->transform();
}

// Goes down one level per name: "a/b" looks for "a" among the children, then "b" among that one's.
// The first match is taken without backtracking, so a second "a" is not searched. An empty path
// gives null, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (int i = 0; i < cur->childCount(); ++i)
            if (cur->GetChild(i)->sceneObject().name() == part) {
                next = cur->GetChild(i);
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

int Transform::GetSiblingIndex() const {
    SceneObject& g = sceneObject();
    if (g.parentObject()) return g.parentObject()->IndexOfChild(g);
    return g.scene() ? g.scene()->IndexOfRoot(g) : 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject& g = sceneObject();
    if (g.parentObject())
        g.parentObject()->MoveChild(g, index);
    else if (g.scene())
        g.scene()->MoveRoot(g, index);
}

// A negative index, or one at or past the end, appends. Activation is left to the caller.
void SceneObject::AddChild(std::shared_ptr<SceneObject> child, int index) {
    child->parent_ = this;
    // Taken before the pointer is moved into the list, after which `child` is empty.
    SceneObject& ref = *child;
    if (index < 0 || index >= static_cast<int>(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    ref.SetSceneRecursive(scene_);
}

// Hands ownership to the caller, or null when `child` is not in the list. Scene and active state
// stay as they were.
std::shared_ptr<SceneObject> SceneObject::DetachChild(SceneObject& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == &child; });
    if (it == children_.end()) return nullptr;
    auto owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

int SceneObject::IndexOfChild(const SceneObject& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i);
    return -1;
}

void SceneObject::MoveChild(SceneObject& child, int index) {
    auto owned = DetachChild(child);
    if (!owned) return;
    owned->parent_ = this;
    // The index counts the list without the child: moving A to 2 in [A, B, C] inserts into [B, C]
    // and gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(children_.size()));
    children_.insert(children_.begin() + index, std::move(owned));
}

void SceneObject::SetSceneRecursive(Scene* s) {
    if (scene_ != s) {
        Scene* old = scene_;
        scene_ = s;
        for (std::size_t i = 0; i < components_.size(); ++i) {
            auto c = components_[i];
            if (!c->IsDestroyed())
                GuardedHook(c.get(), "OnSceneChanged", [&] { SceneChangedHooks(*c, old, s); });
        }
    }
    // Runs even when this object's scene did not change, so that a differing descendant is still
    // brought into line.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->SetSceneRecursive(s);
}

void SceneObject::RefreshActivation() {
    // A root follows its scene, and an object with neither parent nor scene is inactive.
    bool parentActive = parent_ ? parent_->hierarchyActive_ : (scene_ && scene_->activated());
    ApplyActivation(activeFlag_ && parentActive && !IsDestroyed());
}

void SceneObject::ApplyActivation(bool nowActive) {
    if (nowActive != hierarchyActive_) {
        // Set before the hooks, so that a nested change compares against the new state; if one
        // flips it back, the loop above the children stops.
        hierarchyActive_ = nowActive;
        // By index, holding each component: a hook may add components or deactivate us.
        for (std::size_t i = 0; i < components_.size() && hierarchyActive_ == nowActive; ++i) {
            auto c = components_[i];
            if (nowActive)
                ActivateComponentHooks(*this, *c);
            else
                DeactivateComponentHooks(*c);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        auto child = children_[i];
        child->RefreshActivation();
    }
}

} // namespace sc
