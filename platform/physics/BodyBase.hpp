// What a rigid-body component is in both dimensions: Body (3D, Physics.hpp) and Body2D (2D,
// Physics2D.hpp) are BodyBase<D> and the settings of their own dimension.
//
// A body component makes a body in its scene's world of its dimension at its object's pose;
// colliders of that dimension on its object and below it (up to the next body) are its shapes.
// Its lifecycle, written once here: it makes its body when it starts taking part (enabled, object
// active), suspends it while its object is inactive (every record kept, nothing allocated when it
// comes back), removes it when it is switched off on an active object or destroyed (its colliders
// go back to bodies of their own), and carries it with its state into another scene's world.
// The shared settings (mass, damping) are scene data, checked and handed to the world as one.
// Depends on: platform/core (object model, reflection), PhysicsWorld.hpp.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Dimensions.hpp"

#include <cstdint>

namespace sc {

/// Where a body component's body stands in its scene's world. The per-scene world moves it one
/// step at a time and checks each step in one place (SceneWorld::Enter):
///
///     None --make--> InWorld --suspend--> Suspended --resume--> InWorld      InWorld, Suspended --remove-->
///     None
///
/// A body is made when its component starts taking part, suspended (out of the world, every
/// record kept) while its object is inactive, and removed when the component is switched off on
/// an active object, destroyed, or moved to another scene (where it is made again). Colliders
/// without a body component stand on static bodies of their own that go the same way.
enum class BodyPresence : std::uint8_t { None, InWorld, Suspended };
const char* NameOf(BodyPresence presence);

template <class D>
class BodyBase : public Component {
public:
    using Vec = typename D::Vec;
    using Orientation = typename D::Rotation;
    using Spin = typename D::Spin;

    ~BodyBase() override;

    /// kg, > 0 (a smaller value is taken as D::kMinBodyMass).
    float mass() const { return settings_.mass; }
    void SetMass(float m);
    /// Per second: how fast the body's velocity decays by itself.
    float linearDamping() const { return settings_.linearDamping; }
    void SetLinearDamping(float d) { SetSetting(&physics::BodySettings::linearDamping, d); }
    /// Per second, the same for the angular velocity.
    float angularDamping() const { return settings_.angularDamping; }
    void SetAngularDamping(float d) { SetSetting(&physics::BodySettings::angularDamping, d); }
    /// The settings as scene data holds them, handed to the world as one.
    const physics::BodySettings& settings() const { return settings_; }

    /// The body's own pose (not the transform's, which follows after each step); the
    /// transform's while it has no body.
    Vec position() const;
    Orientation rotation() const;
    /// Teleports the body; its transform follows at once.
    void SetPosition(Vec p);
    void SetRotation(Orientation q);
    Vec velocity() const;
    void SetVelocity(Vec v);
    /// 3D: radians per second about world axes; 2D: degrees per second.
    Spin angularVelocity() const;
    void SetAngularVelocity(Spin w);
    Vec worldCenterOfMass() const;

    bool IsSleeping() const;
    /// Stops the body and puts it to sleep until something wakes it.
    void Sleep();
    void WakeUp();
    /// Stays the same while the body neither moves, wakes, nor is changed in how it moves
    /// (see PhysicsWorld::MotionStamp); 0 while it has no body in a world. A cheap "nothing
    /// happened to it" test for code that keeps something about a resting body.
    std::uint64_t MotionStamp() const;
    /// Watches the body (see PhysicsWorld::SetWatched); false, and nothing watched, while it
    /// has no body in a world. A body made afresh for this component is not watched.
    bool Watch(bool on);
    /// Grows whenever a watched body of any world changes.
    static std::uint64_t WatchedChangeStamp();

    /// While its scene's write-back is held (PhysicsScene::HoldWriteBack), the transform of a
    /// body with this set still follows every step; others catch up when the hold ends.
    bool followsEveryStep() const { return followsEveryStep_; }
    void SetFollowsEveryStep(bool on) { followsEveryStep_ = on; }

    /// Takes a move of the transform (or of a parent) made since the last step into the body
    /// now, exactly as the next step would (a teleport that keeps the motion and wakes the
    /// body); nothing when there is none. Afterwards the body holds the pose it starts the next
    /// step from.
    void SyncTransform();
    /// Makes this body's dynamic state a bit-for-bit copy of `other`'s, across scenes: pose as
    /// held, velocities, pending forces, sleep state and countdown. Meant for two bodies of the
    /// same shapes and settings, which then go on alike. Wakes nothing; the transform follows
    /// the new pose without counting as a move. Pending shape changes of this body (a new
    /// scale) are applied first. A pending transform move of `other` is not seen: call its
    /// SyncTransform first. False (and nothing done) when either has no body in a world.
    bool CopyStateFrom(const BodyBase& other);

    // Engine seams.
    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;
    void OnSceneChanged(Scene* from, Scene* to) override;

    /// Where its body stands (None while it has none).
    BodyPresence presence() const;
    /// Engine internals: the body this component owns, or null while it has none.
    physics_detail::WorldBody<D>* body() const { return body_; }
    void RebuildShapes();
    /// True while the component is disabling or being destroyed: its colliders no longer
    /// count it as theirs.
    bool goingAway() const {
        return state() == ComponentState::Destroying ||
               (state() == ComponentState::Dormant && runningSeam() == Seam::Disable);
    }

protected:
    /// The scene-file fields of the shared settings, for the reflection of the dimension's body
    /// type T: "mass" (refused with T::kMassRule when not above 0 on a body that T::NeedsMass),
    /// "linearDamping", "angularDamping".
    template <class T>
    static void ReflectSettings(TypeBuilder<T>& t) {
        t.Field("mass", &BodyBase::settings_, &physics::BodySettings::mass)
            .Check([](const T& r) -> const char* {
                return !r.NeedsMass() || r.mass() > 0 ? nullptr : T::kMassRule;
            });
        t.Field("linearDamping", &BodyBase::settings_, &physics::BodySettings::linearDamping);
        t.Field("angularDamping", &BodyBase::settings_, &physics::BodySettings::angularDamping);
    }
    /// The world this component's body is in; only while body() is set.
    typename D::World& World() const;

private:
    template <class>
    friend class physics_detail::SceneWorld;
    void CreateBody();
    void RemoveBody();
    /// One setting changed: the world takes it first; a value it refuses leaves the setting as
    /// it was, as it leaves the body.
    void SetSetting(float physics::BodySettings::*field, float value);

    physics::BodySettings settings_;
    physics_detail::WorldBody<D>* body_ = nullptr;
    bool followsEveryStep_ = false;
};

extern template class BodyBase<physics::Dim3>;
extern template class BodyBase<physics::Dim2>;

} // namespace sc
