// CollisionOf<D> and RayHitOf<D>, for both dimensions. See ContactTypes.hpp.
#include "platform/physics/ContactTypes.hpp"

#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

namespace sc {

template <class D>
Transform* CollisionOf<D>::transform() const {
    // Null when the collision carries no object.
    return sceneObject ? &sceneObject->transform() : nullptr;
}

template <class D>
Transform* RayHitOf<D>::transform() const {
    // The body comes first, so a hit on a child's collider yields the transform of the body above
    // it. Either component counts only while it still has an owner.
    if (rigidbody && rigidbody->OwnerOrNull()) return &rigidbody->transform();
    return collider && collider->OwnerOrNull() ? &collider->transform() : nullptr;
}

template struct CollisionOf<physics::Dim3>;
template struct CollisionOf<physics::Dim2>;
template struct RayHitOf<physics::Dim3>;
template struct RayHitOf<physics::Dim2>;

} // namespace sc
