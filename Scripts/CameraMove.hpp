// Keeps its object (the camera of a level) at a fixed world offset from a target, usually the
// player's cube. The rotation is left alone, so the view keeps its angle while it follows.
// A target that is not set or has been destroyed leaves the object where it is.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class CameraMove : public Behaviour {
    SC_COMPONENT(CameraMove, Behaviour)
public:
    static void Reflect(TypeBuilder<CameraMove>& t);

    Ref<Transform> target;
    /// World-space offset of this object from the target.
    Vec3 offset{};

    void Update() override;
};

} // namespace sc
