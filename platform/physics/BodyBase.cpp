// BodyBase<D>, for Body and Body2D: the shared settings, pose and motion through the world, and
// the body's lifecycle (create, suspend, remove, move to another scene). See BodyBase.hpp.
#include "platform/physics/BodyBase.hpp"

#include "platform/physics/SceneWorld.hpp"

#include <algorithm>

namespace sc {

using physics_detail::SceneDim;
using physics_detail::SceneWorld;

const char* NameOf(BodyPresence presence) {
    switch (presence) {
    case BodyPresence::None:
        return "None";
    case BodyPresence::InWorld:
        return "InWorld";
    case BodyPresence::Suspended:
        return "Suspended";
    }
    return "?";
}

template <class D>
BodyBase<D>::~BodyBase() = default;

template <class D>
BodyPresence BodyBase<D>::presence() const {
    return body_ ? body_->presence : BodyPresence::None;
}

template <class D>
typename D::World& BodyBase<D>::World() const {
    return body_->world->world;
}

// --- Settings ------------------------------------------------------------------------------

template <class D>
void BodyBase<D>::SetSetting(float physics::BodySettings::*field, float value) {
    CheckNotDestroyed("a setting");
    physics::BodySettings next = settings_;
    next.*field = value;
    if (body_ && !World().SetSettings(body_->id, next)) return;
    settings_ = next;
}
template <class D>
void BodyBase<D>::SetMass(float m) {
    SetSetting(&physics::BodySettings::mass, std::max(m, D::kMinBodyMass));
}

// --- Pose and motion -----------------------------------------------------------------------

template <class D>
auto BodyBase<D>::position() const -> Vec {
    if (body_) return World().Position(body_->id);
    return OwnerOrNull() ? SceneDim<D>::Position(transform()) : Vec{};
}
template <class D>
auto BodyBase<D>::rotation() const -> Orientation {
    if (body_) return World().Rotation(body_->id);
    return OwnerOrNull() ? SceneDim<D>::Rotation(transform()) : Orientation{};
}

// A pose set on a body goes to its transform at once, as read back from the world (which is
// what the next step starts from), and does not count as a move of the transform.
template <class D>
void BodyBase<D>::SetPosition(Vec p) {
    CheckNotDestroyed("SetPosition");
    if (!body_) {
        if (OwnerOrNull()) SceneDim<D>::Place(transform(), p);
        return;
    }
    auto& w = World();
    if (!w.SetPose(body_->id, p, w.Rotation(body_->id))) return;
    SceneDim<D>::Write(transform(), p, w.Rotation(body_->id));
    body_->stamp = transform().ChangeStamp();
}
template <class D>
void BodyBase<D>::SetRotation(Orientation q) {
    CheckNotDestroyed("SetRotation");
    if (!body_) {
        if (OwnerOrNull()) SceneDim<D>::Turn(transform(), q);
        return;
    }
    auto& w = World();
    if (!w.SetPose(body_->id, w.Position(body_->id), q)) return;
    SceneDim<D>::Write(transform(), w.Position(body_->id), SceneDim<D>::Written(q));
    body_->stamp = transform().ChangeStamp();
}

template <class D>
auto BodyBase<D>::velocity() const -> Vec {
    return body_ ? World().Velocity(body_->id) : Vec{};
}
template <class D>
void BodyBase<D>::SetVelocity(Vec v) {
    CheckNotDestroyed("SetVelocity");
    if (body_) World().SetVelocity(body_->id, v);
}
template <class D>
auto BodyBase<D>::angularVelocity() const -> Spin {
    return body_ ? World().AngularVelocity(body_->id) : Spin{};
}
template <class D>
void BodyBase<D>::SetAngularVelocity(Spin w) {
    CheckNotDestroyed("SetAngularVelocity");
    if (body_) World().SetAngularVelocity(body_->id, w);
}
template <class D>
auto BodyBase<D>::worldCenterOfMass() const -> Vec {
    return body_ ? World().WorldCenterOfMass(body_->id) : position();
}

template <class D>
bool BodyBase<D>::IsSleeping() const {
    return body_ && World().IsSleeping(body_->id);
}
template <class D>
void BodyBase<D>::Sleep() {
    CheckNotDestroyed("Sleep");
    if (body_) World().Sleep(body_->id);
}
template <class D>
void BodyBase<D>::WakeUp() {
    CheckNotDestroyed("WakeUp");
    if (body_) World().WakeUp(body_->id);
}
template <class D>
std::uint64_t BodyBase<D>::MotionStamp() const {
    return body_ ? World().MotionStamp(body_->id) : 0;
}
template <class D>
bool BodyBase<D>::Watch(bool on) {
    return body_ && World().SetWatched(body_->id, on);
}
template <class D>
std::uint64_t BodyBase<D>::WatchedChangeStamp() {
    return D::World::WatchedChangeStamp();
}

template <class D>
void BodyBase<D>::SyncTransform() {
    if (body_ && !body_->suspended()) body_->world->SyncBody(*body_, true);
}

template <class D>
bool BodyBase<D>::CopyStateFrom(const BodyBase& other) {
    auto* b = body_;
    const auto* from = other.body_;
    if (!b || !from || b->suspended() || from->suspended() || b == from) return false;
    // A scale set on this object since the last step rebuilds the shapes now; its pose is
    // about to be replaced, and left pending the next step would teleport the body back.
    bool pending = b->transform->ChangeStamp() != b->stamp;
    if (pending) b->world->SyncBody(*b, false);
    auto& world = World();
    const auto state = other.World().GetState(from->id);
    if (!(world.GetState(b->id) == state)) {
        world.SetState(b->id, state);
    } else if (!pending) {
        return true; // already a copy, and the transform still shows it
    }
    b->world->WriteBack(*b);
    return true;
}

// --- Lifecycle -----------------------------------------------------------------------------

template <class D>
void BodyBase<D>::CreateBody() {
    if (body_) {
        if (body_->suspended()) body_->world->Resume(*body_);
        return;
    }
    auto* w = SceneWorld<D>::For(sceneObject());
    if (!w) return;
    // The colliders below now belong to this body: drop the static bodies they had.
    for (auto* c : sceneObject().template GetAllBelow<typename D::Collider>(true))
        if (c->body() && c->body()->standalone == c && c->attachedBody() == this)
            c->body()->world->Remove(c->body());
    w->Create(static_cast<typename D::Body*>(this), nullptr);
}

template <class D>
void BodyBase<D>::RemoveBody() {
    if (!body_) return;
    auto colliders = body_->colliders;
    body_->world->Remove(body_);
    // Colliders that stay active fall back to a body of their own (or to another body).
    for (auto* c : colliders)
        if (c && c->WillTakePart()) c->Join();
}

template <class D>
void BodyBase<D>::RebuildShapes() {
    if (body_) body_->world->Rebuild(*body_);
}

template <class D>
void BodyBase<D>::OnEnabledInternal() {
    CheckSeam(Seam::Enable, "OnEnabledInternal");
    CreateBody();
}
template <class D>
void BodyBase<D>::OnDisabledInternal() {
    CheckSeam(Seam::Disable, "OnDisabledInternal");
    SceneObject* g = OwnerOrNull();
    if (body_ && g && !g->activeInTree()) {
        // The object (and so every collider of the body) went inactive.
        body_->world->Suspend(*body_);
        return;
    }
    RemoveBody();
}
template <class D>
void BodyBase<D>::OnDestroyedInternal() {
    CheckSeam(Seam::Destroy, "OnDestroyedInternal");
    RemoveBody();
}

template <class D>
void BodyBase<D>::OnSceneChanged(Scene*, Scene*) {
    CheckSeam(Seam::SceneChange, "OnSceneChanged");
    if (!body_) return;
    if (body_->suspended()) {
        // Made afresh in the new scene's world when the object is active again.
        body_->world->Remove(body_);
        return;
    }
    // The body moves with its state into the new scene's world.
    auto& from = World();
    const Vec v = from.Velocity(body_->id);
    const Spin w = from.AngularVelocity(body_->id);
    const Vec p = from.Position(body_->id);
    const Orientation q = from.Rotation(body_->id);
    body_->world->Remove(body_);
    CreateBody();
    if (!body_) return;
    auto& to = World();
    to.SetPose(body_->id, p, q);
    to.SetVelocity(body_->id, v);
    to.SetAngularVelocity(body_->id, w);
}

template class BodyBase<physics::Dim3>;
template class BodyBase<physics::Dim2>;

} // namespace sc
