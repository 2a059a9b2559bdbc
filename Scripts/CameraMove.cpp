/*
 * Sets the object's position outright from the live target each frame, with no smoothing or
 * catching up.
 */
#include "Scripts/CameraMove.hpp"

namespace sc {

void CameraMove::Reflect(TypeBuilder<CameraMove>& t) {
    t.Field("target", &CameraMove::target).Field("offset", &CameraMove::offset);
}

void CameraMove::Update() {
    if (Transform* followed = target.Get()) transform().SetPosition(followed->position() + offset);
}

} // namespace sc
