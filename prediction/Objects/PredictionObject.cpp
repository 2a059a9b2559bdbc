#include "prediction/Objects/PredictionObject.hpp"

#include "platform/core/Log.hpp"

#include <string>

namespace sc {

void PredictionObject::Reflect(TypeBuilder<PredictionObject>& t) {
    static const std::string menu = std::string(PredictionSystem::Path) + "Prediction Object";
    t.Menu(menu.c_str()).ExecutionOrder(ExectionOrder);
    t.Field("mode", &PredictionObject::mode);
    t.Runtime("rigidbody", &PredictionObject::rigidbody_);
    t.Runtime("rigidbody2D", &PredictionObject::rigidbody2D_);
    t.Runtime("IsClone", &PredictionObject::isClone_);
    t.Runtime("Other", &PredictionObject::other_);
    t.Method("Reset", &PredictionObject::Reset).DesignReset(&PredictionObject::Reset);
}

Vec3 PredictionObject::Position() const {
    return transform().position();
}
void PredictionObject::SetPosition(Vec3 position) {
    transform().SetPosition(position);
}
Quat PredictionObject::Rotation() const {
    return transform().rotation();
}
void PredictionObject::SetRotation(Quat rotation) {
    transform().SetRotation(rotation);
}
bool PredictionObject::Active() const {
    return sceneObject().activeFlag();
}
void PredictionObject::SetActive(bool active) {
    sceneObject().SetActive(active);
}

PredictionObject* PredictionObject::Original() const {
    if (IsOriginal()) throw PredictionError("Current Object is Already The Original");
    return other_.Get();
}

PredictionObject* PredictionObject::Clone() const {
    if (IsClone()) throw PredictionError("Current Object is Already The Clone");
    return other_.Get();
}

SceneObject* PredictionObject::Counterpart(const SceneObject& part) const {
    PredictionObject* other = other_.Get();
    if (!other) return nullptr;
    // The sibling positions from `part` up to this object, then down the partner's hierarchy.
    int path[32];
    int depth = 0;
    const SceneObject* g = &part;
    for (; g && g != &sceneObject(); g = g->parentObject()) {
        if (depth == 32) return nullptr;
        path[depth++] = g->transform().GetSiblingIndex();
    }
    if (!g) return nullptr;
    SceneObject* at = &other->sceneObject();
    while (depth-- > 0) {
        const auto& children = at->children();
        if (path[depth] < 0 || static_cast<std::size_t>(path[depth]) >= children.size()) return nullptr;
        at = children[static_cast<std::size_t>(path[depth])].get();
    }
    return at;
}

PredictionObject* PredictionObject::Above(const SceneObject& part) {
    return part.GetAbove<PredictionObject>();
}

namespace {

// The mode a clone of `g` can work in: the given one while the object (or a descendant) has
// colliders of its kind, else the other kind's when it has only those. A 3D clone of 2D
// colliders (or the reverse) would take part in nothing.
PredictionPhysicsMode UsableMode(const SceneObject& g, PredictionPhysicsMode mode) {
    const bool has3D = g.GetBelow<Collider>(true) != nullptr;
    const bool has2D = g.GetBelow<Collider2D>(true) != nullptr;
    if (mode == PredictionPhysicsMode::Physics3D && !has3D && has2D) return PredictionPhysicsMode::Physics2D;
    if (mode == PredictionPhysicsMode::Physics2D && !has2D && has3D) return PredictionPhysicsMode::Physics3D;
    return mode;
}

} // namespace

void PredictionObject::OnCreate() {
    rigidbody_ = sceneObject().Get<Body>();
    rigidbody2D_ = sceneObject().Get<Body2D>();
    isClone_ = PredictionSystem::Clone::Flag();
    // One per object: a second would mirror the object twice, and the preview would meet it
    // twice. The first in the object's list stays.
    for (const auto& c : sceneObject().components()) {
        if (c.get() == this) break;
        if (!c->IsDestroyed() && dynamic_cast<PredictionObject*>(c.get())) {
            refused_ = true;
            if (IsOriginal())
                DevLog::Error("PredictionObject on '" + sceneObject().Path() +
                              "': the object already has one; this one is refused");
            Destroy(this);
            return;
        }
    }
    if (IsOriginal()) {
        mode = UsableMode(sceneObject(), mode);
        PredictionSystem::Objects::Add(*this, mode);
    }
}

void PredictionObject::OnEnabled() {
    // A clone sitting out the runs for being out of reach stays off until a run brings it in.
    if (IsOriginal() && !refused_ && !outOfReach_)
        if (PredictionObject* clone = other_.Get()) clone->SetActive(true);
}

void PredictionObject::OnDisabled() {
    if (IsOriginal() && !refused_)
        if (PredictionObject* clone = other_.Get()) clone->SetActive(false);
}

void PredictionObject::OnDestroyed() {
    if (IsOriginal() && !refused_) PredictionSystem::Objects::Remove(*this);
}

void PredictionObject::Reset() {
    mode = PredictionSystem::CheckPhysicsMode(sceneObject(), mode);
}

} // namespace sc
