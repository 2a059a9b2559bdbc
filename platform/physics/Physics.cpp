// Body, the 3D colliders, PhysicsScene and Physics. See Physics.hpp.
//
// Which body a collider belongs to: the nearest Body on its object or above it that is
// active and not going away; without one, a static body of its own. A Body that enables
// takes over the colliders below it (removing their static bodies); one that goes away hands
// the colliders that stay active back to static bodies.
//
// An object that goes inactive only suspends its bodies (see SceneWorld3D::Suspend): every
// record stays, and the body comes back when the object is active again. Removal proper is
// for destruction, a component switched off on an active object, and scene changes.
#include "platform/physics/Physics.hpp"

#include "platform/physics/SceneWorlds.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

using physics_detail::SceneWorld3D;
using physics_detail::WorldBody3D;

template <>
const EnumInfo& EnumInfoOf<ForceMode>() {
    static const EnumInfo info{{{"Force", 0}, {"Impulse", 1}, {"VelocityChange", 2}, {"Acceleration", 3}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<BodyConstraints>() {
    using C = BodyConstraints;
    static const EnumInfo info{{{"None", int(C::None)},
                                {"LockMoveX", int(C::LockMoveX)},
                                {"LockMoveY", int(C::LockMoveY)},
                                {"LockMoveZ", int(C::LockMoveZ)},
                                {"LockTurnX", int(C::LockTurnX)},
                                {"LockTurnY", int(C::LockTurnY)},
                                {"LockTurnZ", int(C::LockTurnZ)},
                                {"LockMove", int(C::LockMove)},
                                {"LockTurn", int(C::LockTurn)},
                                {"LockAll", int(C::LockAll)}}};
    return info;
}

Transform* RayHit::transform() const {
    if (rigidbody && rigidbody->OwnerOrNull()) return &rigidbody->transform();
    return collider && collider->OwnerOrNull() ? &collider->transform() : nullptr;
}

// --- Body ---------------------------------------------------------------------------

namespace {
physics::PhysicsWorld3D* WorldOf(const WorldBody3D* b) {
    return b ? &b->world->world : nullptr;
}
} // namespace

void Body::Reflect(TypeBuilder<Body>& t) {
    // A world takes a dynamic body of mass 0 as a static one: in a scene that is a mistake.
    t.Field("mass", &Body::mass_).Check([](const Body& r) -> const char* {
        return r.kinematic_ || r.mass_ > 0 ? nullptr : "a body that is not kinematic needs a mass above 0";
    });
    t.Field("linearDamping", &Body::linearDamping_);
    t.Field("angularDamping", &Body::angularDamping_);
    t.Field("gravityOn", &Body::gravityOn_);
    t.Field("kinematic", &Body::kinematic_);
    t.Field("constraints", &Body::constraints_);
}

Body::~Body() = default;

// A value the world refuses (not finite) leaves the setting as it was, as it leaves the body.
void Body::SetMass(float m) {
    const float mass = std::max(m, 1e-7f);
    if (body_ && !WorldOf(body_)->SetMass(body_->id, mass)) return;
    mass_ = mass;
}
void Body::SetLinearDamping(float d) {
    if (body_ && !WorldOf(body_)->SetDamping(body_->id, d, angularDamping_)) return;
    linearDamping_ = d;
}
void Body::SetAngularDamping(float d) {
    if (body_ && !WorldOf(body_)->SetDamping(body_->id, linearDamping_, d)) return;
    angularDamping_ = d;
}
void Body::SetGravityOn(bool on) {
    gravityOn_ = on;
    if (body_) WorldOf(body_)->SetGravityOn(body_->id, on);
}
void Body::SetKinematic(bool on) {
    kinematic_ = on;
    if (body_) WorldOf(body_)->SetKinematic(body_->id, on);
}
void Body::SetConstraints(BodyConstraints c) {
    constraints_ = c;
    if (body_) WorldOf(body_)->SetConstraints(body_->id, LockBits(c));
}

Vec3 Body::position() const {
    if (body_) return WorldOf(body_)->Position(body_->id);
    return OwnerOrNull() ? transform().position() : Vec3{};
}
Quat Body::rotation() const {
    if (body_) return WorldOf(body_)->Rotation(body_->id);
    return OwnerOrNull() ? transform().rotation() : Quat{};
}
void Body::SetPosition(Vec3 p) {
    if (!body_) {
        if (OwnerOrNull()) transform().SetPosition(p);
        return;
    }
    if (!WorldOf(body_)->SetPosition(body_->id, p)) return;
    transform().SetWorldPoseFromPhysics(p, WorldOf(body_)->Rotation(body_->id));
    body_->stamp = transform().ChangeStamp();
}
void Body::SetRotation(Quat q) {
    if (!body_) {
        if (OwnerOrNull()) transform().SetRotation(q);
        return;
    }
    if (!WorldOf(body_)->SetRotation(body_->id, q)) return;
    transform().SetWorldPoseFromPhysics(WorldOf(body_)->Position(body_->id), q.Normalized());
    body_->stamp = transform().ChangeStamp();
}
Vec3 Body::velocity() const {
    return body_ ? WorldOf(body_)->Velocity(body_->id) : Vec3{};
}
void Body::SetVelocity(Vec3 v) {
    if (body_) WorldOf(body_)->SetVelocity(body_->id, v);
}
Vec3 Body::angularVelocity() const {
    return body_ ? WorldOf(body_)->AngularVelocity(body_->id) : Vec3{};
}
void Body::SetAngularVelocity(Vec3 w) {
    if (body_) WorldOf(body_)->SetAngularVelocity(body_->id, w);
}
Vec3 Body::worldCenterOfMass() const {
    return body_ ? WorldOf(body_)->WorldCenterOfMass(body_->id) : position();
}
void Body::ApplyForce(Vec3 force, ForceMode mode) {
    if (body_) WorldOf(body_)->ApplyForce(body_->id, force, mode);
}
void Body::ApplyExplosion(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                          float upwardsModifier, ForceMode mode) {
    if (body_)
        WorldOf(body_)->ApplyExplosion(body_->id, explosionForce, explosionPosition, explosionRadius,
                                       upwardsModifier, mode);
}
bool Body::IsSleeping() const {
    return body_ && WorldOf(body_)->IsSleeping(body_->id);
}
std::uint64_t Body::MotionStamp() const {
    return body_ ? WorldOf(body_)->MotionStamp(body_->id) : 0;
}
bool Body::Watch(bool on) {
    return body_ && WorldOf(body_)->SetWatched(body_->id, on);
}
std::uint64_t Body::WatchedChangeStamp() {
    return physics::PhysicsWorld3D::WatchedChangeStamp();
}
void Body::Sleep() {
    if (body_) WorldOf(body_)->Sleep(body_->id);
}
void Body::WakeUp() {
    if (body_) WorldOf(body_)->WakeUp(body_->id);
}

void Body::SyncTransform() {
    if (body_ && !body_->suspended) body_->world->SyncBody(*body_, true);
}

void Collider::SyncTransform() {
    if (body_ && !body_->suspended) body_->world->SyncBody(*body_, true);
}

void Body::OnCopiedFrom(const Component& source) {
    contactOrder_ = static_cast<const Body&>(source).contactOrder_;
}

bool Body::CopyStateFrom(const Body& other) {
    WorldBody3D* b = body_;
    const WorldBody3D* from = other.body_;
    if (!b || !from || b->suspended || from->suspended || b == from) return false;
    // A scale set on this object since the last step rebuilds the shapes now; its pose is
    // about to be replaced, and left pending the next step would teleport the body back.
    bool pending = b->transform->ChangeStamp() != b->stamp;
    if (pending) b->world->SyncBody(*b, false);
    physics::PhysicsWorld3D& world = *WorldOf(b);
    physics::BodyState3D state = WorldOf(from)->GetState(from->id);
    if (!(world.GetState(b->id) == state)) {
        world.SetState(b->id, state);
    } else if (!pending) {
        return true; // already a copy, and the transform still shows it
    }
    b->world->WriteBack(*b);
    return true;
}

void Body::CreateBody() {
    if (body_) {
        if (body_->suspended) body_->world->Resume(*body_);
        return;
    }
    SceneWorld3D* w = SceneWorld3D::For(sceneObject());
    if (!w) return;
    // The colliders below now belong to this body: drop the static bodies they had.
    for (Collider* c : sceneObject().GetAllBelow<Collider>(true))
        if (c->body() && c->body()->standalone == c && c->attachedBody() == this)
            c->body()->world->Remove(c->body());
    w->Create(this, nullptr);
}

void Body::RemoveBody() {
    if (!body_) return;
    std::vector<Collider*> colliders = body_->colliders;
    body_->world->Remove(body_);
    // Colliders that stay active fall back to a body of their own (or to another Body).
    for (Collider* c : colliders)
        if (c && c->WillTakePart()) c->Join();
}

void Body::RebuildShapes() {
    if (body_) body_->world->Rebuild(*body_);
}

void Body::OnEnabledInternal() {
    CreateBody();
}
void Body::OnDisabledInternal() {
    SceneObject* g = OwnerOrNull();
    if (body_ && g && !g->activeInTree()) {
        // The object (and so every collider of the body) went inactive.
        body_->world->Suspend(*body_);
        return;
    }
    goingAway_ = true;
    RemoveBody();
    goingAway_ = false;
}
void Body::OnDestroyedInternal() {
    goingAway_ = true;
    RemoveBody();
}

void Body::OnSceneChanged(Scene*, Scene*) {
    if (!body_) return;
    if (body_->suspended) {
        // Made afresh in the new scene's world when the object is active again.
        body_->world->Remove(body_);
        return;
    }
    // The body moves with its state into the new scene's world.
    physics::PhysicsWorld3D& from = *WorldOf(body_);
    Vec3 v = from.Velocity(body_->id), w = from.AngularVelocity(body_->id);
    Vec3 p = from.Position(body_->id);
    Quat q = from.Rotation(body_->id);
    body_->world->Remove(body_);
    CreateBody();
    if (!body_) return;
    physics::PhysicsWorld3D& to = *WorldOf(body_);
    to.SetPose(body_->id, p, q);
    to.SetVelocity(body_->id, v);
    to.SetAngularVelocity(body_->id, w);
}

// --- Collider ----------------------------------------------------------------------------

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("trigger", &Collider::trigger_);
    t.Field("material", &Collider::material_);
}

Collider::~Collider() = default;

void Collider::OnCopiedFrom(const Component& source) {
    contactOrder_ = static_cast<const Collider&>(source).contactOrder_;
}

void Collider::SetTrigger(bool on) {
    trigger_ = on;
    if (body_ && body_->colliders[shapeIndex_] == this)
        WorldOf(body_)->SetShapeTrigger(body_->id, shapeIndex_, on);
}

void Collider::SetMaterial(const PhysicsMaterial& m) {
    material_ = m;
    if (body_ && body_->colliders[shapeIndex_] == this)
        WorldOf(body_)->SetShapeMaterial(body_->id, shapeIndex_, m.friction, m.restitution);
}

Bounds Collider::bounds() const {
    return body_ ? WorldOf(body_)->ShapeBounds(body_->id, shapeIndex_) : Bounds{};
}

Body* Collider::attachedBody() const {
    for (const SceneObject* g = OwnerOrNull(); g; g = g->parentObject())
        if (Body* rb = g->Get<Body>())
            if (!rb->goingAway() && rb->IsLive()) return rb;
    return nullptr;
}

void Collider::Join() {
    if (body_ || !OwnerOrNull() || !WillTakePart()) return;
    if (Body* rb = attachedBody()) {
        // A Body that has not enabled yet gathers its colliders when it does.
        if (rb->body()) rb->RebuildShapes();
        return;
    }
    if (SceneWorld3D* w = SceneWorld3D::For(sceneObject())) w->Create(nullptr, this);
}

void Collider::Leave() {
    WorldBody3D* b = body_;
    if (!b) return;
    if (b->standalone == this) {
        b->world->Remove(b);
        return;
    }
    SetBodySlot(nullptr, 0);
    if (b->suspended) {
        // Forget this collider; the body rebuilds when it resumes.
        for (Collider*& c : b->colliders)
            if (c == this) c = nullptr;
    } else {
        b->world->Rebuild(*b);
    }
}

void Collider::OnEnabledInternal() {
    takingPart_ = true;
    leaving_ = false;
    if (WorldBody3D* b = body_) {
        if (b->standalone == this) {
            if (!attachedBody()) {
                b->world->Resume(*b);
                return;
            }
            b->world->Remove(b); // a Body above took over meanwhile
        } else if (b->suspended || (shapeIndex_ < b->colliders.size() && b->colliders[shapeIndex_] == this)) {
            return; // still a shape of a live body, or of a suspended one that its Body resumes
        } else {
            SetBodySlot(nullptr, 0);
        }
    }
    Join();
}

void Collider::OnDisabledInternal() {
    takingPart_ = false;
    leaving_ = true;
    WorldBody3D* b = body_;
    if (!b) return;
    SceneObject* g = OwnerOrNull();
    bool objectInactive = g && !g->activeInTree();
    if (objectInactive) {
        if (b->standalone == this) {
            b->world->Suspend(*b);
            return;
        }
        // The Body's object going inactive too suspends the whole body; keep our slot.
        SceneObject* rbObject = b->rigidbody ? b->rigidbody->OwnerOrNull() : nullptr;
        if (b->suspended || (rbObject && !rbObject->activeInTree())) return;
    }
    Leave();
}

void Collider::OnDestroyedInternal() {
    takingPart_ = false;
    leaving_ = true;
    Leave();
}

void Collider::OnSceneChanged(Scene*, Scene*) {
    // A Body's colliders travel with its body; a static body moves by itself.
    if (body_ && body_->standalone == this) {
        body_->world->Remove(body_);
        Join();
    }
}

void Collider::ShapeChanged() {
    if (!body_) return;
    if (body_->suspended)
        body_->dirty = true;
    else
        body_->world->Rebuild(*body_);
}

physics::ShapeDesc3D Collider::MakeShape(const Transform& bodyFrame) const {
    physics::ShapeDesc3D s;
    const Transform& ct = transform();
    Vec3 scale = ct.worldScale();
    Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    FillShape(s, absScale); // sets s.center in the collider's local (unscaled) frame
    Quat bodyInv = bodyFrame.rotation().Inverse();
    s.center = bodyInv * (ct.PointToWorld(s.center) - bodyFrame.position());
    s.rotation = (bodyInv * ct.rotation()).Normalized();
    s.trigger = trigger_;
    s.friction = material_.friction;
    s.restitution = material_.restitution;
    s.layer = uint32_t(std::clamp(sceneObject().layer(), 0, 31));
    return s;
}

// --- Collider kinds ----------------------------------------------------------------------

namespace {
// Scene files give sizes as they are meant: a negative one is a typing mistake. (A negative
// scale still mirrors a collider at run time.)
const char* NoNegativeSize(Vec3 size) {
    return size.x < 0 || size.y < 0 || size.z < 0 ? "a collider's size cannot be negative" : nullptr;
}
const char* NoNegativeSize(float size) {
    return size < 0 ? "a collider's size cannot be negative" : nullptr;
}
} // namespace

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::center_);
    t.Field("size", &BoxCollider::size_).Check([](const BoxCollider& c) { return NoNegativeSize(c.size_); });
}
void BoxCollider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}
void BoxCollider::SetSize(Vec3 s) {
    size_ = s;
    ShapeChanged();
}
void BoxCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::Box;
    s.center = center_;
    s.size = Vec3::Scale(Vec3{std::fabs(size_.x), std::fabs(size_.y), std::fabs(size_.z)}, scale);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field("center", &SphereCollider::center_);
    t.Field("radius", &SphereCollider::radius_).Check([](const SphereCollider& c) {
        return NoNegativeSize(c.radius_);
    });
}
void SphereCollider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void SphereCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::Sphere;
    s.center = center_;
    s.radius = std::fabs(radius_) * std::max({scale.x, scale.y, scale.z});
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("center", &CapsuleCollider::center_);
    t.Field("radius", &CapsuleCollider::radius_).Check([](const CapsuleCollider& c) {
        return NoNegativeSize(c.radius_);
    });
    t.Field("height", &CapsuleCollider::height_).Check([](const CapsuleCollider& c) {
        return NoNegativeSize(c.height_);
    });
    t.Field("direction", &CapsuleCollider::direction_);
}
void CapsuleCollider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int d) {
    direction_ = std::clamp(d, 0, 2);
    ShapeChanged();
}
void CapsuleCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::Capsule;
    s.center = center_;
    s.direction = std::clamp(direction_, 0, 2);
    float along = scale[s.direction];
    float across = std::max(scale[(s.direction + 1) % 3], scale[(s.direction + 2) % 3]);
    s.radius = std::fabs(radius_) * across;
    s.height = std::max(std::fabs(height_) * along, 2 * s.radius);
}

namespace {
/// The running engine's mesh source, or null.
const MeshCollider::MeshSource* Source() {
    Runner* r = Runner::CurrentOrNull();
    physics_detail::PhysicsSystem* s = r ? r->FindSystem<physics_detail::PhysicsSystem>() : nullptr;
    return s && s->meshSource ? &s->meshSource : nullptr;
}
void UnitCube(std::vector<Vec3>& out) {
    out.clear();
    for (int i = 0; i < 8; ++i)
        out.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
}
} // namespace

void MeshCollider::SetMeshSource(MeshSource source) {
    physics_detail::System().meshSource = std::move(source);
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Field("mesh", &MeshCollider::mesh_);
    t.Field("points", &MeshCollider::points_);
}
void MeshCollider::SetMesh(std::string name) {
    mesh_ = std::move(name);
    ShapeChanged();
}
void MeshCollider::SetPoints(std::vector<Vec3> pts) {
    points_ = std::move(pts);
    ShapeChanged();
}
void MeshCollider::FillShape(physics::ShapeDesc3D& s, Vec3 scale) const {
    s.type = physics::ShapeType3D::ConvexHull;
    s.center = {};
    if (!points_.empty()) {
        s.points = points_;
    } else if (const MeshSource* source = Source();
               !(source && (*source)(sceneObject(), mesh_, s.points)) || s.points.empty()) {
        UnitCube(s.points);
    }
    for (Vec3& p : s.points)
        p = Vec3::Scale(p, scale);
}

// --- PhysicsScene and Physics --------------------------------------------------------------

PhysicsScene::PhysicsScene(Scene& scene) : scene_(scene.weak_from_this()), set_(true) {}

Scene* PhysicsScene::scene() const {
    auto s = scene_.lock();
    return s.get();
}

bool PhysicsScene::IsValid() const {
    auto s = scene_.lock();
    return set_ && s && s->isLoaded();
}

void PhysicsScene::Simulate(float step) {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded() || !(step > 0)) return;
    s->Extension<SceneWorld3D>().Step(step);
}

void PhysicsScene::HoldWriteBack(bool hold) {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return;
    if (auto* w = s->FindExtension<SceneWorld3D>()) w->HoldWriteBack(hold);
}

bool PhysicsScene::RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return false;
    auto* w = s->FindExtension<SceneWorld3D>();
    return w && w->RayCast(origin, direction, hit, maxDistance, layerMask);
}

std::size_t PhysicsScene::BodyCount() const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return 0;
    auto* w = s->FindExtension<SceneWorld3D>();
    return w ? w->world.BodyCount() : 0;
}

void PhysicsScene::TouchingPoints(std::vector<physics::ContactPoint3D>& out) const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return;
    if (auto* w = s->FindExtension<SceneWorld3D>()) w->world.TouchingPoints(out);
}

void PhysicsScene::TakeContacts(std::span<const ColliderMirror> mirrors) const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return;
    auto* here = s->FindExtension<SceneWorld3D>();
    if (!here) return;
    auto bodyOf = [](const Collider* c) -> const WorldBody3D* {
        const WorldBody3D* b = c ? c->body() : nullptr;
        return b && !b->suspended ? b : nullptr;
    };
    // One copy per world the originals live in (nearly always one: the level's).
    auto& sources = here->mirrorSources;
    sources.clear();
    for (const ColliderMirror& m : mirrors) {
        const WorldBody3D* original = bodyOf(m.original);
        const WorldBody3D* mirror = bodyOf(m.mirror);
        if (!original || !mirror || mirror->world != here || original->world == here) continue;
        if (std::find(sources.begin(), sources.end(), original->world) == sources.end())
            sources.push_back(original->world);
    }
    for (const SceneWorld3D* source : sources) {
        auto& pairs = here->mirrors;
        pairs.clear();
        for (const ColliderMirror& m : mirrors) {
            const WorldBody3D* original = bodyOf(m.original);
            const WorldBody3D* mirror = bodyOf(m.mirror);
            if (!original || !mirror || mirror->world != here || original->world != source) continue;
            // A body's colliders come one after another: name each body once.
            if (!pairs.empty() && pairs.back().original == original->id && pairs.back().mirror == mirror->id)
                continue;
            pairs.push_back({original->id, mirror->id});
        }
        here->world.CopyContactsFrom(source->world, pairs);
    }
}

PhysicsScene PhysicsOf(Scene& scene) {
    return PhysicsScene(scene);
}

bool Physics::autoStep() {
    return physics_detail::System().autoStep;
}
void Physics::SetAutoStep(bool on) {
    physics_detail::System().autoStep = on;
}
Vec3 Physics::gravity() {
    return physics_detail::System().gravity;
}

void Physics::SetGravity(Vec3 g) {
    physics_detail::System().gravity = g;
    Runner& r = Runner::Current();
    for (auto& s : r.openScenes())
        if (auto* w = s->FindExtension<SceneWorld3D>()) w->world.SetGravity(g);
    if (auto* w = r.persistentScene().FindExtension<SceneWorld3D>()) w->world.SetGravity(g);
}

PhysicsScene Physics::OfActiveScene() {
    return PhysicsScene(Scenes::Active());
}

bool Physics::RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) {
    return physics_detail::System().RayCast(origin, direction, hit, maxDistance, layerMask);
}
bool Physics::RayCast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask) {
    RayHit hit;
    return RayCast(origin, direction, hit, maxDistance, layerMask);
}

} // namespace sc
