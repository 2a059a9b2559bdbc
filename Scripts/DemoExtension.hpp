// Switching a scene object off a while later, in real time: the object of a rigid body (a
// ground piece that fell) or of a transform (a trail mark). Each operation starts a delayed
// task and returns at once. The tasks are not bound to the scene: one that ends after its
// scene was replaced finds its object gone and does nothing.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"

namespace sc {

class DemoExtension {
public:
    DemoExtension() = delete;

    /// After `time` seconds of real time, switches off the object of `_rb` if the game is
    /// still playing and the body still exists.
    static void EnabledObject(Body& _rb, float time);
    /// After `time` seconds of real time, switches off the object of `transform` if it still
    /// exists.
    static void Enabled(Transform& transform, float time);
};

} // namespace sc
