// Body2D, the 2D colliders, PhysicsScene2D and Physics2D. See Physics2D.hpp; the body
// ownership rules are those of the 3D components (Physics.cpp).
#include "platform/physics/Physics2D.hpp"

#include "platform/physics/SceneWorlds.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

using physics_detail::SceneWorld2D;
using physics_detail::WorldBody2D;

template <>
const EnumInfo& EnumInfoOf<ForceMode2D>() {
    static const EnumInfo info{{{"Force", 0}, {"Impulse", 1}}};
    return info;
}
template <>
const EnumInfo& EnumInfoOf<BodyType2D>() {
    static const EnumInfo info{{{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}}};
    return info;
}

namespace {
physics::PhysicsWorld2D* WorldOf(const WorldBody2D* b) {
    return b ? &b->world->world : nullptr;
}
} // namespace

// --- Body2D -------------------------------------------------------------------------

void Body2D::Reflect(TypeBuilder<Body2D>& t) {
    t.Field("bodyType", &Body2D::bodyType_);
    t.Field("mass", &Body2D::mass_).Check([](const Body2D& r) -> const char* {
        return r.bodyType_ != BodyType2D::Dynamic || r.mass_ > 0 ? nullptr
                                                                 : "a dynamic body needs a mass above 0";
    });
    t.Field("linearDamping", &Body2D::linearDamping_);
    t.Field("angularDamping", &Body2D::angularDamping_);
    t.Field("gravityScale", &Body2D::gravityScale_);
    t.Field("fixedRotation", &Body2D::fixedRotation_);
}

Body2D::~Body2D() = default;

void Body2D::SetBodyType(BodyType2D t) {
    bodyType_ = t;
    if (body_) WorldOf(body_)->SetBodyType(body_->id, t);
}
// A value the world refuses (not finite) leaves the setting as it was, as it leaves the body.
void Body2D::SetMass(float m) {
    const float mass = std::max(m, 1e-6f);
    if (body_ && !WorldOf(body_)->SetMass(body_->id, mass)) return;
    mass_ = mass;
}
void Body2D::SetGravityScale(float g) {
    if (body_ && !WorldOf(body_)->SetGravityScale(body_->id, g)) return;
    gravityScale_ = g;
}
void Body2D::SetFixedRotation(bool on) {
    fixedRotation_ = on;
    if (body_) WorldOf(body_)->SetFixedRotation(body_->id, on);
}

Vec2 Body2D::position() const {
    if (body_) return WorldOf(body_)->Position(body_->id);
    return OwnerOrNull() ? physics_detail::Position2D(transform()) : Vec2{};
}
float Body2D::rotation() const {
    if (body_) return WorldOf(body_)->Rotation(body_->id);
    return OwnerOrNull() ? physics_detail::Rotation2D(transform()) : 0.0f;
}
void Body2D::SetPosition(Vec2 p) {
    if (!body_) return;
    physics::PhysicsWorld2D& w = *WorldOf(body_);
    if (!w.SetPose(body_->id, p, w.Rotation(body_->id))) return;
    transform().SetWorldPoseFromPhysics({p.x, p.y, transform().position().z},
                                        Quat::FromEuler(0, 0, w.Rotation(body_->id)));
    body_->stamp = transform().ChangeStamp();
}
void Body2D::SetRotation(float degrees) {
    if (!body_) return;
    physics::PhysicsWorld2D& w = *WorldOf(body_);
    Vec2 p = w.Position(body_->id);
    if (!w.SetPose(body_->id, p, degrees)) return;
    transform().SetWorldPoseFromPhysics({p.x, p.y, transform().position().z}, Quat::FromEuler(0, 0, degrees));
    body_->stamp = transform().ChangeStamp();
}
Vec2 Body2D::velocity() const {
    return body_ ? WorldOf(body_)->Velocity(body_->id) : Vec2{};
}
void Body2D::SetVelocity(Vec2 v) {
    if (body_) WorldOf(body_)->SetVelocity(body_->id, v);
}
float Body2D::angularVelocity() const {
    return body_ ? WorldOf(body_)->AngularVelocity(body_->id) : 0.0f;
}
void Body2D::SetAngularVelocity(float w) {
    if (body_) WorldOf(body_)->SetAngularVelocity(body_->id, w);
}
Vec2 Body2D::worldCenterOfMass() const {
    return body_ ? WorldOf(body_)->WorldCenterOfMass(body_->id) : position();
}
bool Body2D::IsSleeping() const {
    return body_ && WorldOf(body_)->IsSleeping(body_->id);
}
void Body2D::Sleep() {
    if (body_) WorldOf(body_)->Sleep(body_->id);
}
void Body2D::WakeUp() {
    if (body_) WorldOf(body_)->WakeUp(body_->id);
}

void Body2D::SyncTransform() {
    if (body_ && !body_->suspended) body_->world->SyncBody(*body_, true);
}

bool Body2D::CopyStateFrom(const Body2D& other) {
    WorldBody2D* b = body_;
    const WorldBody2D* from = other.body_;
    if (!b || !from || b->suspended || from->suspended || b == from) return false;
    bool pending = b->object->transform().ChangeStamp() != b->stamp;
    if (pending) b->world->SyncBody(*b, false);
    physics::PhysicsWorld2D& world = *WorldOf(b);
    physics::BodyState2D state = WorldOf(from)->GetState(from->id);
    if (!(world.GetState(b->id) == state)) {
        world.SetState(b->id, state);
    } else if (!pending) {
        return true;
    }
    b->world->WriteBack(*b);
    return true;
}
void Body2D::ApplyForce(Vec2 force, ForceMode2D mode) {
    if (body_)
        WorldOf(body_)->ApplyForce(body_->id, force,
                                   mode == ForceMode2D::Impulse ? physics::ForceMode::Impulse
                                                                : physics::ForceMode::Force);
}

void Body2D::CreateBody() {
    if (body_) {
        if (body_->suspended) body_->world->Resume(*body_);
        return;
    }
    SceneWorld2D* w = SceneWorld2D::For(sceneObject());
    if (!w) return;
    for (Collider2D* c : sceneObject().GetAllBelow<Collider2D>(true))
        if (c->body() && c->body()->standalone == c && c->attachedBody() == this)
            c->body()->world->Remove(c->body());
    w->Create(this, nullptr);
}

void Body2D::RemoveBody() {
    if (!body_) return;
    std::vector<Collider2D*> colliders = body_->colliders;
    body_->world->Remove(body_);
    for (Collider2D* c : colliders)
        if (c && c->WillTakePart()) c->Join();
}

void Body2D::RebuildShapes() {
    if (body_) body_->world->Rebuild(*body_);
}

void Body2D::OnEnabledInternal() {
    CreateBody();
}
void Body2D::OnDisabledInternal() {
    SceneObject* g = OwnerOrNull();
    if (body_ && g && !g->activeInTree()) {
        body_->world->Suspend(*body_);
        return;
    }
    goingAway_ = true;
    RemoveBody();
    goingAway_ = false;
}
void Body2D::OnDestroyedInternal() {
    goingAway_ = true;
    RemoveBody();
}
void Body2D::OnSceneChanged(Scene*, Scene*) {
    if (!body_) return;
    if (body_->suspended) {
        body_->world->Remove(body_);
        return;
    }
    physics::PhysicsWorld2D& from = *WorldOf(body_);
    Vec2 v = from.Velocity(body_->id), p = from.Position(body_->id);
    float w = from.AngularVelocity(body_->id), r = from.Rotation(body_->id);
    body_->world->Remove(body_);
    CreateBody();
    if (!body_) return;
    physics::PhysicsWorld2D& to = *WorldOf(body_);
    to.SetPose(body_->id, p, r);
    to.SetVelocity(body_->id, v);
    to.SetAngularVelocity(body_->id, w);
}

// --- Collider2D --------------------------------------------------------------------------

void Collider2D::Reflect(TypeBuilder<Collider2D>& t) {
    t.Field("trigger", &Collider2D::trigger_);
    t.Field("offset", &Collider2D::offset_);
    t.Field("friction", &Collider2D::friction_);
    t.Field("restitution", &Collider2D::restitution_);
}

Collider2D::~Collider2D() = default;

void Collider2D::SetTrigger(bool on) {
    trigger_ = on;
    if (body_ && body_->colliders[shapeIndex_] == this)
        WorldOf(body_)->SetShapeTrigger(body_->id, shapeIndex_, on);
}
void Collider2D::SetOffset(Vec2 o) {
    offset_ = o;
    ShapeChanged();
}
physics::Bounds2 Collider2D::bounds() const {
    return body_ ? WorldOf(body_)->ShapeBounds(body_->id, shapeIndex_) : physics::Bounds2{};
}

Body2D* Collider2D::attachedBody() const {
    for (const SceneObject* g = OwnerOrNull(); g; g = g->parentObject())
        if (Body2D* rb = g->Get<Body2D>())
            if (!rb->goingAway() && rb->IsLive()) return rb;
    return nullptr;
}

void Collider2D::Join() {
    if (body_ || !OwnerOrNull() || !WillTakePart()) return;
    if (Body2D* rb = attachedBody()) {
        if (rb->body()) rb->RebuildShapes();
        return;
    }
    if (SceneWorld2D* w = SceneWorld2D::For(sceneObject())) w->Create(nullptr, this);
}

void Collider2D::Leave() {
    WorldBody2D* b = body_;
    if (!b) return;
    if (b->standalone == this) {
        b->world->Remove(b);
        return;
    }
    SetBodySlot(nullptr, 0);
    if (b->suspended) {
        for (Collider2D*& c : b->colliders)
            if (c == this) c = nullptr;
    } else {
        b->world->Rebuild(*b);
    }
}

void Collider2D::OnEnabledInternal() {
    takingPart_ = true;
    leaving_ = false;
    if (WorldBody2D* b = body_) {
        if (b->standalone == this) {
            if (!attachedBody()) {
                b->world->Resume(*b);
                return;
            }
            b->world->Remove(b);
        } else if (b->suspended || (shapeIndex_ < b->colliders.size() && b->colliders[shapeIndex_] == this)) {
            return;
        } else {
            SetBodySlot(nullptr, 0);
        }
    }
    Join();
}

void Collider2D::OnDisabledInternal() {
    takingPart_ = false;
    leaving_ = true;
    WorldBody2D* b = body_;
    if (!b) return;
    SceneObject* g = OwnerOrNull();
    if (g && !g->activeInTree()) {
        if (b->standalone == this) {
            b->world->Suspend(*b);
            return;
        }
        SceneObject* rbObject = b->rigidbody ? b->rigidbody->OwnerOrNull() : nullptr;
        if (b->suspended || (rbObject && !rbObject->activeInTree())) return;
    }
    Leave();
}

void Collider2D::OnDestroyedInternal() {
    takingPart_ = false;
    leaving_ = true;
    Leave();
}
void Collider2D::OnSceneChanged(Scene*, Scene*) {
    if (body_ && body_->standalone == this) {
        body_->world->Remove(body_);
        Join();
    }
}
void Collider2D::ShapeChanged() {
    if (!body_) return;
    if (body_->suspended)
        body_->dirty = true;
    else
        body_->world->Rebuild(*body_);
}

physics::ShapeDesc2D Collider2D::MakeShape(const Transform& bodyFrame) const {
    physics::ShapeDesc2D s;
    const Transform& ct = transform();
    Vec3 sc3 = ct.worldScale();
    Vec2 scale{std::fabs(sc3.x), std::fabs(sc3.y)};
    FillShape(s, scale);
    // Place the shape in the body's frame: the collider's own placement relative to the body.
    Vec3 world = ct.PointToWorld({offset_.x, offset_.y, 0});
    Vec2 rel = Vec2{world.x, world.y} - physics_detail::Position2D(bodyFrame);
    float bodyAngle = physics_detail::Rotation2D(bodyFrame) * kDeg2Rad;
    float c = std::cos(-bodyAngle), sn = std::sin(-bodyAngle);
    Vec2 local{rel.x * c - rel.y * sn, rel.x * sn + rel.y * c};
    float relAngle = physics_detail::Rotation2D(ct) - physics_detail::Rotation2D(bodyFrame);
    if (s.type == physics::ShapeType2D::Polygon) {
        float a = relAngle * kDeg2Rad, ca = std::cos(a), sa = std::sin(a);
        for (Vec2& p : s.points)
            p = Vec2{p.x * ca - p.y * sa, p.x * sa + p.y * ca};
    }
    s.center = local;
    s.angle = relAngle;
    s.trigger = trigger_;
    s.friction = friction_;
    s.restitution = restitution_;
    s.layer = uint32_t(std::clamp(sceneObject().layer(), 0, 31));
    return s;
}

void BoxCollider2D::Reflect(TypeBuilder<BoxCollider2D>& t) {
    t.Field("size", &BoxCollider2D::size_).Check([](const BoxCollider2D& c) -> const char* {
        return c.size_.x < 0 || c.size_.y < 0 ? "a collider's size cannot be negative" : nullptr;
    });
}
void BoxCollider2D::SetSize(Vec2 s) {
    size_ = s;
    ShapeChanged();
}
void BoxCollider2D::FillShape(physics::ShapeDesc2D& s, Vec2 scale) const {
    s.type = physics::ShapeType2D::Box;
    s.size = {std::fabs(size_.x) * scale.x, std::fabs(size_.y) * scale.y};
}

void CircleCollider2D::Reflect(TypeBuilder<CircleCollider2D>& t) {
    t.Field("radius", &CircleCollider2D::radius_).Check([](const CircleCollider2D& c) -> const char* {
        return c.radius_ < 0 ? "a collider's size cannot be negative" : nullptr;
    });
}
void CircleCollider2D::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CircleCollider2D::FillShape(physics::ShapeDesc2D& s, Vec2 scale) const {
    s.type = physics::ShapeType2D::Circle;
    s.radius = std::fabs(radius_) * std::max(scale.x, scale.y);
}

void PolygonCollider2D::Reflect(TypeBuilder<PolygonCollider2D>& t) {
    t.Field("points", &PolygonCollider2D::points_);
}
void PolygonCollider2D::SetPoints(std::vector<Vec2> p) {
    points_ = std::move(p);
    ShapeChanged();
}
void PolygonCollider2D::FillShape(physics::ShapeDesc2D& s, Vec2 scale) const {
    s.type = physics::ShapeType2D::Polygon;
    s.points.clear();
    for (Vec2 p : points_)
        s.points.push_back({p.x * scale.x, p.y * scale.y});
}

// --- PhysicsScene2D and Physics2D ----------------------------------------------------------

PhysicsScene2D::PhysicsScene2D(Scene& scene) : scene_(scene.weak_from_this()), set_(true) {}
Scene* PhysicsScene2D::scene() const {
    return scene_.lock().get();
}
bool PhysicsScene2D::IsValid() const {
    auto s = scene_.lock();
    return set_ && s && s->isLoaded();
}
bool PhysicsScene2D::Simulate(float step) {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return false;
    return s->Extension<SceneWorld2D>().Step(step);
}
RayHit2D PhysicsScene2D::RayCast(Vec2 origin, Vec2 direction, float distance, int layerMask) const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return {};
    auto* w = s->FindExtension<SceneWorld2D>();
    return w ? w->RayCast(origin, direction, distance, layerMask) : RayHit2D{};
}

PhysicsScene2D Physics2DOf(Scene& scene) {
    return PhysicsScene2D(scene);
}

Vec2 Physics2D::gravity() {
    return physics_detail::System().gravity2D;
}
void Physics2D::SetGravity(Vec2 g) {
    physics_detail::System().gravity2D = g;
    Runner& r = Runner::Current();
    for (auto& s : r.openScenes())
        if (auto* w = s->FindExtension<SceneWorld2D>()) w->world.SetGravity(g);
    if (auto* w = r.persistentScene().FindExtension<SceneWorld2D>()) w->world.SetGravity(g);
}
PhysicsScene2D Physics2D::OfActiveScene() {
    return PhysicsScene2D(Scenes::Active());
}
RayHit2D Physics2D::RayCast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    return physics_detail::System().RayCast2D(origin, direction, distance, layerMask);
}

} // namespace sc
