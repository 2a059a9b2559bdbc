// What a collider component is in both dimensions: Collider (3D, Physics.hpp) and Collider2D
// (2D, Physics2D.hpp) are ColliderBase<D>, the surface settings of their dimension and the
// placement of their shape.
//
// Which body a collider belongs to: the nearest body of its dimension on its object or above it
// that is active and not going away; without one, a static body of its own. A body that enables
// takes over the colliders below it (removing their static bodies); one that goes away hands the
// colliders that stay active back to static bodies. An object that goes inactive only suspends
// its bodies: every record stays, and the body comes back when the object is active again.
// Removal proper is for destruction, a component switched off on an active object, and scene
// changes.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Dimensions.hpp"

#include <cstdint>

namespace sc {

template <class D>
class ColliderBase : public Component {
public:
    ~ColliderBase() override;

    bool trigger() const { return trigger_; }
    /// Takes effect from the next step.
    void SetTrigger(bool on);
    /// World-space bounds; empty (zero) while the collider takes no part in physics.
    typename D::Bounds bounds() const;
    /// The body this collider belongs to, or null.
    typename D::Body* attachedBody() const;
    /// As BodyBase::SyncTransform, for the body this collider is a shape of (its own static
    /// body, or its body's): afterwards bounds() shows where the transforms put it.
    void SyncTransform();

    // Engine seams.
    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;
    void OnSceneChanged(Scene* from, Scene* to) override;

    /// Engine internals. Its enable hook ran and its disable hook has not since.
    bool takingPart() const { return state() == ComponentState::Live; }
    /// Active and enabled, and not on its way out: a shape of its body from now on (also before
    /// its own enable hook has run, when a body on its object enables first).
    bool WillTakePart() const { return !leaving() && IsLive(); }
    physics_detail::WorldBody<D>* body() const { return body_; }
    uint32_t shapeIndex() const { return shapeIndex_; }
    void SetBodySlot(physics_detail::WorldBody<D>* b, uint32_t shape) {
        body_ = b;
        shapeIndex_ = shape;
    }

protected:
    /// The scene-file field "trigger", for the reflection of the dimension's collider type T.
    template <class T>
    static void ReflectTrigger(TypeBuilder<T>& t) {
        t.Field("trigger", &ColliderBase::trigger_);
    }
    /// A shape parameter changed: rebuild the body it is part of.
    void ShapeChanged();
    /// This collider's shape in its body's world, when it has one there.
    bool HasShape() const;

private:
    template <class>
    friend class physics_detail::SceneWorld;
    friend class BodyBase<D>;
    void Join();
    void Leave();

    bool trigger_ = false;
    physics_detail::WorldBody<D>* body_ = nullptr; // own static body or the body's
    uint32_t shapeIndex_ = 0;
};

extern template class ColliderBase<physics::Dim3>;
extern template class ColliderBase<physics::Dim2>;

} // namespace sc
