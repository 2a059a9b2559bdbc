// The behaviour that makes a scene object take part in prediction.
//
// On creation in a game scene the object is an original: it has the module make its clone in
// the prediction scene of `mode` and register the pair. The clone's active flag follows the
// original's enable and disable, and the clone goes at the end of the frame in which its original
// is destroyed. The copy made for the clone carries a PredictionObject too, created while
// PredictionSystem::Clone::Flag() is true: that one is the clone and does nothing in its hooks.
//
// Add it after the object's colliders and rigid bodies (or build the object inactive and then
// activate it): the clone is a copy of what the object carries when this behaviour wakes.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "prediction/Objects/IPredictionPersistantObject.hpp"
#include "prediction/PredictionSystem.hpp"

#include <vector>

namespace sc {

class PredictionObject : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(PredictionObject, Behaviour)
public:
    /// Runs ahead of behaviours at the default order, so clones exist before they look.
    static constexpr int ExectionOrder = -200;
    static void Reflect(TypeBuilder<PredictionObject>& t);

    /// Scene data: the prediction scene of the clone.
    PredictionPhysicsMode mode = PredictionPhysicsMode::Physics3D;

    PredictionPhysicsMode Mode() const { return mode; }

    /// World pose of the object's transform.
    Vec3 Position() const;
    void SetPosition(Vec3 position);
    Quat Rotation() const;
    void SetRotation(Quat rotation);
    /// The object's own active flag, regardless of its parents.
    bool Active() const;
    void SetActive(bool active);

    /// The rigid bodies on the object itself (not on descendants), looked up on creation;
    /// null when there is none or it is gone.
    Body* rigidbody() const { return rigidbody_.Get(); }
    Body2D* rigidbody2D() const { return rigidbody2D_.Get(); }
    bool HasRigidbody() const { return rigidbody_.Get() != nullptr; }
    bool HasRigidbody2D() const { return rigidbody2D_.Get() != nullptr; }

    /// Made while a clone was being made.
    bool IsClone() const { return isClone_; }
    /// Always the opposite of IsClone().
    bool IsOriginal() const { return !isClone_; }

    /// The partner: an original's clone or a clone's original; null on the clone of a spawned
    /// template copy and once the partner is gone.
    PredictionObject* Other() const { return other_.Get(); }
    /// A clone's original; raises PredictionError "Current Object is Already The Original" on an
    /// original.
    PredictionObject* Original() const;
    /// An original's clone; raises PredictionError "Current Object is Already The Clone" on a
    /// clone.
    PredictionObject* Clone() const;

    /// The object of the partner's hierarchy that stands where `part` stands in this one (this
    /// object's own, or a descendant, found by the positions among siblings), or null when
    /// there is no partner, `part` is not in this hierarchy or the partner's differs there. Lets
    /// a rule on a clone find what it mirrors.
    SceneObject* Counterpart(const SceneObject& part) const;
    /// The PredictionObject of the nearest object at or above `part`, or null.
    static PredictionObject* Above(const SceneObject& part);

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    /// Design-time: chooses `mode` from the colliders of the object and its descendants (kept
    /// when it has none). Tools call it when the behaviour is added or reset.
    void Reset();

protected:
    void SetRigidbody(Body* body) { rigidbody_ = body; }
    void SetRigidbody2D(Body2D* body) { rigidbody2D_ = body; }
    void SetIsClone(bool isClone) { isClone_ = isClone; }
    void SetIsOriginal(bool isOriginal) { isClone_ = !isOriginal; }

private:
    friend class PredictionSystem;                  // notes the rules its clone carries
    friend class PredictionSystem::Objects;         // links the pair, anchors it, keeps its reach
    friend class PredictionSystem::Record::Objects; // counts its recordings

    Ref<Body> rigidbody_;
    Ref<Body2D> rigidbody2D_;
    bool isClone_ = false;
    Ref<PredictionObject> other_;
    // On an original: its colliders and the descendants that hold colliders, each with its
    // counterpart on the clone. Filled once when the clone is made (a copy of this behaviour
    // starts without them), walked by every run's anchoring.
    std::vector<PredictionSystem::Objects::Link<Collider>> colliderLinks_;
    std::vector<PredictionSystem::Objects::Link<Collider2D>> collider2DLinks_;
    std::vector<PredictionSystem::Objects::Link<SceneObject>> objectLinks_;
    // On an original: the timelines that record it (such an original is always stepped), and
    // whether its clone sits out the current run for being out of every copy's reach, with the
    // sphere round its colliders kept while it stands still.
    int recordings_ = 0;
    bool outOfReach_ = false;
    bool reachJoined_ = false; // came into reach during a run: kept in from then on
    Vec3 reachCenter_{};
    float reachRadius_ = -1;
    std::uint64_t reachStamp_ = 0;  // its transform's change stamp when the sphere was made
    std::uint64_t reachMotion_ = 0; // and its body's motion stamp
    bool reachWatched_ = false;     // its transform watched while its clone sits out
    bool refused_ = false;          // a second PredictionObject on its object: inert, and going
    bool movesInRuns_ = false;      // its clone carries a rule that moves it: never sits a run out
    // As it took part in the last run: its stamps when anchored, and, where it moves by itself,
    // its sphere round its reference point and whether its clone came within the copies' reach.
    std::uint64_t runStamp_ = 0, runMotion_ = 0;
    bool runReached_ = false;
    Vec3 runOffset_{};
    float runRadius_ = 0;
    // What the hierarchy held when the clone was made (component and child counts of the
    // root and of every linked descendant), to tell that colliders came since.
    std::vector<std::uint32_t> shape_;
};

} // namespace sc
