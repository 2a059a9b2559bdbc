// 2D physics as scene components: Body2D, the 2D colliders (one base type Collider2D),
// the per-scene handle PhysicsScene2D and the Physics2D facade. Bodies live in the x-y plane;
// a body's rotation is its transform's rotation about z, in degrees. Same stepping, sync and
// contact-hook rules as the 3D components (Physics.hpp); 2D worlds of game scenes always
// advance in the frame loop.
// Depends on: platform/core, PhysicsWorld2D.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <memory>
#include <span>
#include <vector>

namespace sc {

namespace physics_detail {
struct WorldBody2D;
class SceneWorld2D;
} // namespace physics_detail

enum class ForceMode2D { Force = 0, Impulse = 1 };
template <>
const EnumInfo& EnumInfoOf<ForceMode2D>();

using physics::BodyType2D;
template <>
const EnumInfo& EnumInfoOf<BodyType2D>();

class Collider2D;
class Body2D;

struct RayHit2D {
    Vec2 point;
    Vec2 normal;
    float distance = 0;
    Collider2D* collider = nullptr;
    Body2D* rigidbody = nullptr;
    explicit operator bool() const { return collider != nullptr; }
};

/// `normal` points from the other collider towards the receiver's.
struct ContactPoint2D {
    Vec2 point;
    Vec2 normal;
    float separation = 0;
    Collider2D* collider = nullptr; ///< The receiver's.
    Collider2D* otherCollider = nullptr;
};

struct Collision2D {
    Collider2D* collider = nullptr;      ///< The other collider.
    Collider2D* otherCollider = nullptr; ///< The receiver's collider.
    Body2D* rigidbody = nullptr;         ///< The other collider's body, or null.
    SceneObject* sceneObject = nullptr;  ///< The other collider's object.
    Vec2 relativeVelocity;
    std::span<const ContactPoint2D> contacts;

    Transform* transform() const { return sceneObject ? &sceneObject->transform() : nullptr; }
    int contactCount() const { return int(contacts.size()); }
    const ContactPoint2D& GetContact(int i) const { return contacts[size_t(i)]; }
};

class Body2D final : public Component {
    SC_COMPONENT(Body2D, Component)
public:
    static void Reflect(TypeBuilder<Body2D>& t);
    ~Body2D() override;

    BodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(BodyType2D t);
    bool kinematic() const { return bodyType_ == BodyType2D::Kinematic; }
    void SetKinematic(bool on) { SetBodyType(on ? BodyType2D::Kinematic : BodyType2D::Dynamic); }
    float mass() const { return mass_; }
    void SetMass(float m);
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float g);
    bool fixedRotation() const { return fixedRotation_; }
    void SetFixedRotation(bool on);

    Vec2 position() const;
    /// Degrees.
    float rotation() const;
    void SetPosition(Vec2 p);
    void SetRotation(float degrees);
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    /// Degrees per second.
    float angularVelocity() const;
    void SetAngularVelocity(float w);
    Vec2 worldCenterOfMass() const;
    bool IsSleeping() const;
    /// Stops the body and puts it to sleep until something wakes it (not for static bodies).
    void Sleep();
    void WakeUp();
    /// As Body::SyncTransform and CopyStateFrom.
    void SyncTransform();
    bool CopyStateFrom(const Body2D& other);

    /// Continuous force by default.
    void ApplyForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;
    void OnSceneChanged(Scene* from, Scene* to) override;

    physics_detail::WorldBody2D* body() const { return body_; }
    void RebuildShapes();
    bool goingAway() const { return goingAway_; }

private:
    friend class physics_detail::SceneWorld2D;
    void CreateBody();
    void RemoveBody();

    BodyType2D bodyType_ = BodyType2D::Dynamic;
    float mass_ = 1.0f;
    float linearDamping_ = 0.0f;
    float angularDamping_ = 0.05f;
    float gravityScale_ = 1.0f;
    bool fixedRotation_ = false;
    physics_detail::WorldBody2D* body_ = nullptr;
    bool goingAway_ = false;
};

/// Any 2D collider. Abstract.
class Collider2D : public Component {
    SC_COMPONENT(Collider2D, Component)
public:
    static void Reflect(TypeBuilder<Collider2D>& t);
    ~Collider2D() override;

    bool trigger() const { return trigger_; }
    void SetTrigger(bool on);
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 o);
    float friction() const { return friction_; }
    float restitution() const { return restitution_; }
    physics::Bounds2 bounds() const;
    Body2D* attachedBody() const;

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;
    void OnSceneChanged(Scene* from, Scene* to) override;

    /// Engine internals.
    physics::ShapeDesc2D MakeShape(const Transform& bodyFrame) const;
    bool takingPart() const { return takingPart_; }
    bool WillTakePart() const { return !leaving_ && IsLive(); }
    physics_detail::WorldBody2D* body() const { return body_; }
    uint32_t shapeIndex() const { return shapeIndex_; }
    void SetBodySlot(physics_detail::WorldBody2D* b, uint32_t shape) {
        body_ = b;
        shapeIndex_ = shape;
    }

protected:
    /// Kind-specific part, in the collider's own (scaled) frame; `center` already includes
    /// the offset.
    virtual void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const = 0;
    void ShapeChanged();

private:
    friend class physics_detail::SceneWorld2D;
    friend class Body2D;
    void Join();
    void Leave();

    bool trigger_ = false;
    Vec2 offset_{};
    float friction_ = 0.4f;
    float restitution_ = 0.0f;
    bool takingPart_ = false;
    bool leaving_ = false;
    physics_detail::WorldBody2D* body_ = nullptr;
    uint32_t shapeIndex_ = 0;
};

class BoxCollider2D final : public Collider2D {
    SC_COMPONENT(BoxCollider2D, Collider2D)
public:
    static void Reflect(TypeBuilder<BoxCollider2D>& t);
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);

protected:
    void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D final : public Collider2D {
    SC_COMPONENT(CircleCollider2D, Collider2D)
public:
    static void Reflect(TypeBuilder<CircleCollider2D>& t);
    float radius() const { return radius_; }
    void SetRadius(float r);

protected:
    void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const override;

private:
    float radius_ = 0.5f;
};

/// A convex polygon (its points in order, local to the object); default a unit square.
class PolygonCollider2D final : public Collider2D {
    SC_COMPONENT(PolygonCollider2D, Collider2D)
public:
    static void Reflect(TypeBuilder<PolygonCollider2D>& t);
    const std::vector<Vec2>& points() const { return points_; }
    void SetPoints(std::vector<Vec2> p);

protected:
    void FillShape(physics::ShapeDesc2D& s, Vec2 scale) const override;

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

/// Handle of a scene's 2D world; empty when default-made, stale once its scene is unloaded.
class PhysicsScene2D {
public:
    PhysicsScene2D() = default;
    explicit PhysicsScene2D(Scene& scene);
    bool IsValid() const;
    bool IsEmpty() const { return !set_; }
    /// One step of `step` seconds; false when nothing was stepped (invalid handle, step not
    /// positive, or called from inside this world's step).
    bool Simulate(float step);
    RayHit2D RayCast(Vec2 origin, Vec2 direction, float distance = physics::kInfinity,
                     int layerMask = int(physics::kRayMaskDefault)) const;
    Scene* scene() const;
    bool operator==(const PhysicsScene2D& o) const { return scene() == o.scene() && set_ == o.set_; }

private:
    std::weak_ptr<Scene> scene_;
    bool set_ = false;
};

PhysicsScene2D Physics2DOf(Scene& scene);

class Physics2D {
public:
    static Vec2 gravity();
    static void SetGravity(Vec2 g);
    static PhysicsScene2D OfActiveScene();
    /// Closest hit among the game scenes' 2D worlds.
    static RayHit2D RayCast(Vec2 origin, Vec2 direction, float distance = physics::kInfinity,
                            int layerMask = int(physics::kRayMaskDefault));
};

} // namespace sc
