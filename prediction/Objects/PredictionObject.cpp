#include "prediction/Objects/PredictionObject.hpp"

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
    t.Method("Reset", &PredictionObject::Reset);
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

void PredictionObject::OnCreate() {
    rigidbody_ = sceneObject().GetComponent<Rigidbody>();
    rigidbody2D_ = sceneObject().GetComponent<Rigidbody2D>();
    isClone_ = PredictionSystem::Clone::Flag();
    if (IsOriginal()) PredictionSystem::Objects::Add(*this, mode);
}

void PredictionObject::OnEnabled() {
    if (IsOriginal())
        if (PredictionObject* clone = other_.Get()) clone->SetActive(true);
}

void PredictionObject::OnDisabled() {
    if (IsOriginal())
        if (PredictionObject* clone = other_.Get()) clone->SetActive(false);
}

void PredictionObject::OnDestroyed() {
    if (IsOriginal()) PredictionSystem::Objects::Remove(*this);
}

void PredictionObject::Reset() {
    mode = PredictionSystem::CheckPhysicsMode(sceneObject(), mode);
}

} // namespace sc
