// Transform math: local and world position, rotation and scale, and the change stamps that
// physics reads to tell a teleport from its own write-back.
#include "platform/core/ObjectModelDetail.hpp"
#include "platform/core/SceneObject.hpp"

#include <algorithm>

namespace sc {

using detail::ParentTransform;
using detail::SafeInverseScale;

namespace {
// One counter serves all transforms, so every stamp drawn from it is higher than those before it,
// and stamps of different transforms can be compared. The first one given out is 1, which leaves 0
// for a count nothing has raised.
std::uint64_t& StampCounter() {
    static std::uint64_t counter = 0;
    return counter;
}
std::uint64_t& WatchedCounter() {
    static std::uint64_t counter = 0;
    return counter;
}

} // namespace

TypeInfo& Transform::StaticType() {
    static TypeInfo& info = []() -> TypeInfo& {
        auto& i = detail::MakeTypeInfo<Transform>("Transform");
        i.base = &Component::StaticType();
        return i;
    }();
    return info;
}

void Transform::Touch() {
    stamp_ = ++StampCounter();
    // Only a transform with a watcher on itself or below it moves this second counter, so
    // unwatched movement leaves WatchedChangeStamp unchanged.
    if (watchers_.n > 0) ++WatchedCounter();
}
std::uint64_t Transform::WatchedChangeStamp() {
    return WatchedCounter();
}
void Transform::Watch(bool on) {
    AddWatchers(on ? 1 : -1);
}
// Counts go on the ancestors too, because moving a parent moves the watched child without touching
// the child. Each Watch(true) needs a matching Watch(false) along the same parent chain, or a
// count stays behind.
void Transform::AddWatchers(std::int64_t n) {
    for (Transform* t = this; t; t = ParentTransform(*t))
        t->watchers_.n += n;
}
std::uint64_t Transform::GlobalChangeStamp() {
    return StampCounter();
}
void Transform::TouchGlobal() {
    ++StampCounter();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    localRotation_ = q.Normalized();
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

// Climbs from the parent to the root, applying scale, then rotation, then offset at each level.
// Local (1,0,0) under an unrotated parent at (5,0,0) with scale 2 gives (7,0,0).
Vec3 Transform::position() const {
    Vec3 p = localPosition_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        p = t->localRotation_ * Vec3::Scale(t->localScale_, p) + t->localPosition_;
    return p;
}

Quat Transform::rotation() const {
    Quat q = localRotation_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        q = t->localRotation_ * q;
    return q;
}

Vec3 Transform::worldScale() const {
    Vec3 s = localScale_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        s = Vec3::Scale(t->localScale_, s);
    return s;
}

void Transform::SetPosition(Vec3 p) {
    Transform* parent = ParentTransform(*this);
    localPosition_ = parent ? parent->PointToLocal(p) : p;
    Touch();
}

void Transform::SetRotation(Quat q) {
    Transform* parent = ParentTransform(*this);
    // World rotation is parent * local, so the parent's inverse goes on the left to solve for
    // local.
    localRotation_ = (parent ? parent->rotation().Inverse() * q : q).Normalized();
    Touch();
}

void Transform::SetPose(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    // A zero direction has no heading, so the rotation stays as it was.
    if (d.SqrLength() == 0) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Rotate(Vec3 e, bool worldSpace) {
    if (worldSpace)
        SetRotation(Quat::FromEuler(e) * rotation());
    else
        SetLocalRotation(localRotation_ * Quat::FromEuler(e));
}

void Transform::RotateAbout(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    // Swings the offset from the pivot: 180 degrees about the y axis through the origin takes
    // (1,0,0) to (-1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

Vec3 Transform::PointToWorld(Vec3 local) const {
    return rotation() * Vec3::Scale(worldScale(), local) + position();
}

Vec3 Transform::PointToLocal(Vec3 world) const {
    return Vec3::Scale(SafeInverseScale(worldScale()), rotation().Inverse() * (world - position()));
}

// The newest stamp on the chain wins: own stamp 4 under a parent stamped 9 reads 9, so an
// ancestor's move shows here.
std::uint64_t Transform::ChangeStamp() const {
    std::uint64_t s = stamp_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        s = std::max(s, t->stamp_);
    return s;
}

// Writes the fields directly and never calls Touch; going through SetPose would raise the stamps
// and make the write-back look like a teleport.
void Transform::SetWorldPoseFromPhysics(Vec3 p, Quat q) {
    Transform* parent = ParentTransform(*this);
    if (parent) {
        localPosition_ = parent->PointToLocal(p);
        localRotation_ = (parent->rotation().Inverse() * q).Normalized();
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
}

} // namespace sc
