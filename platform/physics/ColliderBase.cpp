// ColliderBase<D>, for Collider and Collider2D: which body a collider is a shape of, and how it
// joins and leaves it as it comes and goes. See ColliderBase.hpp.
#include "platform/physics/ColliderBase.hpp"

#include "platform/physics/SceneWorld.hpp"

namespace sc {

using physics_detail::SceneWorld;

template <class D>
ColliderBase<D>::~ColliderBase() = default;

template <class D>
bool ColliderBase<D>::HasShape() const {
    return body_ && shapeIndex_ < body_->colliders.size() && body_->colliders[shapeIndex_] == this;
}

template <class D>
void ColliderBase<D>::SetTrigger(bool on) {
    CheckNotDestroyed("SetTrigger");
    trigger_ = on;
    if (HasShape()) body_->world->world.SetShapeTrigger(body_->id, shapeIndex_, on);
}

template <class D>
typename D::Bounds ColliderBase<D>::bounds() const {
    return body_ ? body_->world->world.ShapeBounds(body_->id, shapeIndex_) : typename D::Bounds{};
}

template <class D>
typename D::Body* ColliderBase<D>::attachedBody() const {
    for (const SceneObject* g = OwnerOrNull(); g; g = g->parentObject())
        if (auto* rb = g->template Get<typename D::Body>())
            if (!rb->goingAway() && rb->IsLive()) return rb;
    return nullptr;
}

template <class D>
void ColliderBase<D>::SyncTransform() {
    if (body_ && !body_->suspended()) body_->world->SyncBody(*body_, true);
}

template <class D>
void ColliderBase<D>::Join() {
    if (body_ || !OwnerOrNull() || !WillTakePart()) return;
    if (auto* rb = attachedBody()) {
        // A body that has not enabled yet gathers its colliders when it does.
        if (rb->body()) rb->RebuildShapes();
        return;
    }
    if (auto* w = SceneWorld<D>::For(sceneObject()))
        w->Create(nullptr, static_cast<typename D::Collider*>(this));
}

template <class D>
void ColliderBase<D>::Leave() {
    auto* b = body_;
    if (!b) return;
    if (b->standalone == this) {
        b->world->Remove(b);
        return;
    }
    SetBodySlot(nullptr, 0);
    if (b->suspended()) {
        // Forget this collider; the body rebuilds when it resumes.
        for (auto*& c : b->colliders)
            if (c == this) c = nullptr;
    } else {
        b->world->Rebuild(*b);
    }
}

template <class D>
void ColliderBase<D>::OnEnabledInternal() {
    CheckSeam(Seam::Enable, "OnEnabledInternal");
    if (auto* b = body_) {
        if (b->standalone == this) {
            if (!attachedBody()) {
                b->world->Resume(*b);
                return;
            }
            b->world->Remove(b); // a body above took over meanwhile
        } else if (b->suspended() || HasShape()) {
            return; // still a shape of a live body, or of a suspended one that its body resumes
        } else {
            SetBodySlot(nullptr, 0);
        }
    }
    Join();
}

template <class D>
void ColliderBase<D>::OnDisabledInternal() {
    CheckSeam(Seam::Disable, "OnDisabledInternal");
    auto* b = body_;
    if (!b) return;
    SceneObject* g = OwnerOrNull();
    if (g && !g->activeInTree()) {
        if (b->standalone == this) {
            b->world->Suspend(*b);
            return;
        }
        // The body's object going inactive too suspends the whole body; keep our slot.
        SceneObject* rbObject = b->rigidbody ? b->rigidbody->OwnerOrNull() : nullptr;
        if (b->suspended() || (rbObject && !rbObject->activeInTree())) return;
    }
    Leave();
}

template <class D>
void ColliderBase<D>::OnDestroyedInternal() {
    CheckSeam(Seam::Destroy, "OnDestroyedInternal");
    Leave();
}

template <class D>
void ColliderBase<D>::OnSceneChanged(Scene*, Scene*) {
    CheckSeam(Seam::SceneChange, "OnSceneChanged");
    // A body's colliders travel with its body; a static body moves by itself.
    if (body_ && body_->standalone == this) {
        body_->world->Remove(body_);
        Join();
    }
}

template <class D>
void ColliderBase<D>::ShapeChanged() {
    CheckNotDestroyed("a shape setting");
    if (!body_) return;
    if (body_->suspended())
        body_->dirty = true;
    else
        body_->world->Rebuild(*body_);
}

template class ColliderBase<physics::Dim3>;
template class ColliderBase<physics::Dim2>;

} // namespace sc
