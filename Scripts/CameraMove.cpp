#include "Scripts/CameraMove.hpp"

namespace sc {

namespace {
// A rig that follows itself, or an object that moves with it, is moved by its own move: it
// climbs away by `offset` every frame.
const char* FollowsItself(const CameraMove& c) {
    const Transform* followed = c.target.Get();
    if (!followed || !c.OwnerOrNull()) return nullptr;
    for (const SceneObject* g = &followed->sceneObject(); g; g = g->parentObject())
        if (g == c.OwnerOrNull())
            return "the camera rig follows itself (its target is its own object or one inside it), so it "
                   "would climb away by its offset every frame; point it at another object";
    return nullptr;
}
} // namespace

void CameraMove::Reflect(TypeBuilder<CameraMove>& t) {
    t.Field("target", &CameraMove::target).Check(&FollowsItself).Field("offset", &CameraMove::offset);
}

void CameraMove::Update() {
    if (Transform* followed = target.Get()) transform().SetPosition(followed->position() + offset);
}

} // namespace sc
