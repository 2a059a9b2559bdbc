// The handle of a scene's world, written once for both dimensions: PhysicsScene (3D,
// Physics.hpp) and PhysicsScene2D (2D, Physics2D.hpp) are PhysicsSceneOf<D> and the queries of
// their dimension. Empty when default-made; stale once its scene is unloaded.
#pragma once

#include "platform/physics/Dimensions.hpp"

#include <memory>

namespace sc {

class Scene;

template <class D>
class PhysicsSceneOf {
public:
    PhysicsSceneOf() = default;
    explicit PhysicsSceneOf(Scene& scene);

    /// The scene is loaded (an empty or stale handle is not valid).
    bool IsValid() const;
    bool IsEmpty() const { return !set_; }
    Scene* scene() const;
    /// Advances the world by `step` seconds (one step), writes poses back and runs the contact
    /// hooks. False when nothing was stepped: an invalid handle, a step that is not positive,
    /// or one asked for from inside this world's own contact hooks.
    bool Simulate(float step);
    /// For a world stepped many times in a row: while held, a step writes the poses back only
    /// to the transforms of bodies that follow every step (BodyBase::SetFollowsEveryStep);
    /// the other bodies' transforms take the poses their bodies reached when the hold ends.
    /// Bodies and queries (poses, ray casts) are never held back, only the transforms.
    void HoldWriteBack(bool hold);
    /// Bodies in the world, moving and static (0 for a scene that has no world yet).
    std::size_t BodyCount() const;

    bool operator==(const PhysicsSceneOf& o) const { return scene() == o.scene() && set_ == o.set_; }

protected:
    /// The world of the loaded scene, or null (an invalid handle, or none made yet).
    physics_detail::SceneWorld<D>* FindWorld() const;
    /// The world of the loaded scene, made on first use; null for an invalid handle.
    physics_detail::SceneWorld<D>* MakeWorld() const;

private:
    std::weak_ptr<Scene> scene_;
    bool set_ = false;
};

extern template class PhysicsSceneOf<physics::Dim3>;
extern template class PhysicsSceneOf<physics::Dim2>;

} // namespace sc
