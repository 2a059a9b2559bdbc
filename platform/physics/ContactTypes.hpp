// What contact hooks and ray casts hand to game code, written once for both dimensions: a
// contact point, a collision, a ray hit. Physics.hpp and Physics2D.hpp name them for their
// dimension (ContactPoint / ContactPoint2D, Collision / Collision2D, RayHit / RayHit2D).
#pragma once

#include "platform/core/Check.hpp"
#include "platform/physics/Dimensions.hpp"

#include <cstddef>
#include <span>

namespace sc {

class SceneObject;
class Transform;

/// One contact point as the receiving behaviour sees it: `normal` points from the other
/// collider towards the receiver's.
template <class D>
struct ContactOf {
    typename D::Vec point{};
    typename D::Vec normal{};
    float separation = 0;
    typename D::Collider* thisCollider = nullptr;
    typename D::Collider* otherCollider = nullptr;
};

/// What a collision hook receives; pointers are valid during the call.
template <class D>
struct CollisionOf {
    typename D::Collider* collider = nullptr; ///< The other collider.
    typename D::Body* rigidbody = nullptr;    ///< The other collider's body, or null.
    SceneObject* sceneObject = nullptr;       ///< The other collider's object.
    typename D::Vec relativeVelocity{};       ///< Other's velocity minus the receiver's.
    std::span<const ContactOf<D>> contacts;

    Transform* transform() const;
    int contactCount() const { return int(contacts.size()); }
    const ContactOf<D>& GetContact(int i) const {
        SC_CHECK(i >= 0 && size_t(i) < contacts.size(), "a contact index past the collision's contacts");
        return contacts[size_t(i)];
    }
};

template <class D>
struct RayHitOf {
    typename D::Vec point{};
    typename D::Vec normal{};
    float distance = 0;
    typename D::Collider* collider = nullptr; ///< Valid until something is destroyed.
    typename D::Body* rigidbody = nullptr;    ///< The collider's body, or null for a static collider.
    /// The body's transform, or the collider's for a static collider; null when both are gone.
    Transform* transform() const;
    explicit operator bool() const { return collider != nullptr; }
};

extern template struct CollisionOf<physics::Dim3>;
extern template struct CollisionOf<physics::Dim2>;
extern template struct RayHitOf<physics::Dim3>;
extern template struct RayHitOf<physics::Dim2>;

} // namespace sc
