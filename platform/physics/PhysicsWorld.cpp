// The face of PhysicsWorld<D>, written once for both dimensions: ids resolved to records (a stale
// id is a no-op with a neutral value), values checked at the gate (nothing non-finite gets
// through; a refusal is told to the listener and leaves the body as it was), motion stamps, and
// the calls into the backend of the dimension (BulletWorld.hpp, Box2DWorld.hpp), which then
// work on a record and values known to be good.
#include "platform/physics/PhysicsWorld.hpp"

#include "platform/physics/Box2DWorld.hpp"
#include "platform/physics/BulletWorld.hpp"

#include <algorithm>
#include <cmath>

namespace sc::physics {
namespace {

// RayCast shortens longer rays to this, so an infinite maxDistance still gives a finite end point.
constexpr float kMaxRayLength = 1.0e5f;

// The settings are walked through the names refusals give them, so that a setting added there is
// checked here too.
bool FiniteSettings(const BodySettings& s) {
    // The mass entry has one member pointer and a null after it; the test on n skips the null.
    for (const BodySettingName& name : kBodySettingNames)
        for (float BodySettings::*n : name.numbers)
            if (n && !guard::Finite(s.*n)) return false;
    return true;
}

/// How a refusal names the non-finite settings of `s` ("a mass of nan, a damping of inf, 0"),
/// and, when `reset`, each of them put back to its default.
std::string NonFiniteSettings(BodySettings& s, bool reset) {
    const BodySettings defaults;
    std::string out;
    for (const BodySettingName& name : kBodySettingNames) {
        // An entry is judged as a whole: one bad number marks it, and then each of its numbers is
        // shown and, with reset, put back. A linear damping of inf beside an angular one of 0.2
        // reads "a damping of inf, 0.2", and both return to their defaults, 0 and 0.05.
        bool bad = false;
        for (float BodySettings::*n : name.numbers)
            if (n && !guard::Finite(s.*n)) bad = true;
        if (!bad) continue;
        std::string shown = std::string(name.what) + " of ";
        for (size_t i = 0; i < 2 && name.numbers[i]; ++i) {
            shown += (i ? ", " : "") + guard::Number(s.*name.numbers[i]);
            // Comes after the number has been added to the text, which would otherwise show the
            // default instead of the refused value.
            if (reset) s.*name.numbers[i] = defaults.*name.numbers[i];
        }
        out += (out.empty() ? "" : ", ") + shown;
    }
    return out;
}

template <class Desc>
bool FiniteDesc(const Desc& d) {
    bool finite = guard::Finite(d.position) && guard::Finite(d.rotation) && guard::Finite(d.velocity) &&
                  guard::Finite(d.angularVelocity) && FiniteSettings(d) && guard::FiniteShapes(d.shapes);
    // Only the 2D description has a gravity scale; for 3D this test is compiled out.
    if constexpr (requires { d.gravityScale; }) finite = finite && guard::Finite(d.gravityScale);
    return finite;
}

/// `desc` with every non-finite part put back to rest at the origin (a setting to its default,
/// a shape to zero size), and what was put back, for the listener.
template <class Desc>
Desc Sanitised(const Desc& desc, std::string& refused) {
    // Works on a copy, so the caller's description keeps its numbers.
    Desc d = desc;
    auto note = [&](std::string what) { refused += (refused.empty() ? "" : ", ") + what; };
    // The comma operator runs note first, so the message holds the bad numbers before they are
    // overwritten. The lines below rely on the same order.
    if (!guard::Finite(d.position)) note(guard::Shown("a position", d.position)), d.position = {};
    if (!guard::Finite(d.rotation)) note(guard::Shown("a rotation", d.rotation)), d.rotation = {};
    if (!guard::Finite(d.velocity)) note(guard::Shown("a velocity", d.velocity)), d.velocity = {};
    if (!guard::Finite(d.angularVelocity))
        note(guard::Shown("an angular velocity", d.angularVelocity)), d.angularVelocity = {};
    if (std::string settings = NonFiniteSettings(d, true); !settings.empty()) note(settings);
    if constexpr (requires { d.gravityScale; })
        if (!guard::Finite(d.gravityScale))
            note(guard::Shown("a gravity scale", d.gravityScale)), d.gravityScale = 1;
    // A bad shape is replaced in its place, not removed, so the shapes after it keep the indices
    // that events, hits and the shape setters use.
    for (size_t i = 0; i < d.shapes.size(); ++i) {
        auto& sh = d.shapes[i];
        if (guard::Finite(sh)) continue;
        note("shape " + std::to_string(i) + " with a non-finite size or placement");
        // Starts from a default shape, which has no points, and takes over only what identifies
        // the old one: type, trigger, layer and user data. Its centre and rotation return to their
        // defaults, because any number of the old shape may be the bad one.
        std::remove_reference_t<decltype(sh)> zero;
        zero.type = sh.type;
        zero.trigger = sh.trigger;
        zero.layer = sh.layer;
        zero.userData = sh.userData;
        zero.size = {};
        zero.radius = zero.friction = zero.restitution = 0;
        // Height and axis exist only in 3D shapes. The axis is an integer, so it can be kept as it
        // is.
        if constexpr (requires { sh.height; }) {
            zero.height = 0;
            zero.direction = sh.direction;
        }
        sh = std::move(zero);
    }
    return d;
}

} // namespace

template <class D>
PhysicsWorld<D>::PhysicsWorld() : impl_(std::make_unique<Backend>()) {}
template <class D>
PhysicsWorld<D>::~PhysicsWorld() = default;

template <class D>
void PhysicsWorld<D>::SetRefusalListener(RefusalListener listener) {
    // Replaces the listener set before; a world tells one at a time.
    impl_->refused = std::move(listener);
}

template <class D>
void PhysicsWorld<D>::SetGravity(Vec g) {
    if (!guard::Finite(g)) {
        impl_->Refuse(nullptr, guard::Shown("a gravity", g), "the world keeps its gravity");
        return;
    }
    impl_->SetGravity(g);
}
template <class D>
auto PhysicsWorld<D>::Gravity() const -> Vec {
    return impl_->Gravity();
}

// --- Bodies ----------------------------------------------------------------------------------

template <class D>
BodyId PhysicsWorld<D>::CreateBody(const BodyDesc& given) {
    std::string refused;
    // Unlike the setters, creation does not give up on bad values: the caller still gets a body,
    // built from a repaired copy. A finite description is used through the reference, without
    // being copied into sanitised.
    const bool finite = FiniteDesc(given);
    BodyDesc sanitised;
    if (!finite) sanitised = Sanitised(given, refused);
    const BodyDesc& desc = finite ? given : sanitised;
    auto& b = impl_->Allocate();
    b.userData = desc.userData;
    // Copies only the BodySettings base of the description: the mass and the two dampings.
    b.settings = desc;
    b.shapes = desc.shapes;
    // The record already holds its settings and shapes when the backend builds the body from it.
    impl_->Create(b, desc);
    // Told last, when the body exists and can be named to the listener.
    if (!finite)
        impl_->Refuse(&b, refused, "the new body is made with those at rest, at the origin or of no size");
    return b.Id();
}

template <class D>
void PhysicsWorld<D>::RemoveBody(BodyId id) {
    auto* b = impl_->Change(id);
    // A removal asked for while the backend is busy is dropped, not queued: the body stays and its
    // id remains valid.
    if (!b || impl_->Busy()) return;
    // The backend must let go of the body while the record is still allocated, so Free comes
    // second.
    impl_->Destroy(*b);
    impl_->Free(*b);
}

template <class D>
bool PhysicsWorld<D>::IsValid(BodyId id) const {
    return impl_->Get(id) != nullptr;
}
template <class D>
size_t PhysicsWorld<D>::BodyCount() const {
    return impl_->bodyCount;
}

template <class D>
void PhysicsWorld<D>::SetEnabled(BodyId id, bool enabled) {
    auto* b = impl_->Change(id);
    // Asking for the state the body already has stops here, so the backend is only called on a
    // real change.
    if (!b || impl_->Busy() || b->enabled == enabled) return;
    b->enabled = enabled;
    impl_->Enable(*b, enabled);
}
template <class D>
bool PhysicsWorld<D>::IsEnabled(BodyId id) const {
    auto* b = impl_->Get(id);
    return b && b->enabled;
}

template <class D>
uint64_t PhysicsWorld<D>::UserData(BodyId id) const {
    auto* b = impl_->Get(id);
    return b ? b->userData : 0;
}
template <class D>
void PhysicsWorld<D>::SetUserData(BodyId id, uint64_t userData) {
    // Only the record changes, so the backend is not called and a busy world does not matter.
    if (auto* b = impl_->Get(id)) b->userData = userData;
}

template <class D>
auto PhysicsWorld<D>::Describe(BodyId id) const -> BodyDesc {
    BodyDesc d;
    auto* b = impl_->Get(id);
    // A stale id gives a default description, whose mass is 1, whereas Settings and Mass answer
    // with 0.
    if (!b) return d;
    // The cast limits the assignment to the settings base. User data and shapes follow from the
    // record, and the backend then adds its part of the description.
    static_cast<BodySettings&>(d) = b->settings;
    d.userData = b->userData;
    d.shapes = b->shapes;
    impl_->Describe(*b, d);
    return d;
}

// --- Shapes ----------------------------------------------------------------------------------

template <class D>
bool PhysicsWorld<D>::SetShapes(BodyId id, std::span<const ShapeDesc> shapes) {
    auto* b = impl_->Change(id);
    if (!b || impl_->Busy()) return false;
    // All shapes are checked before any is stored, so a single bad one leaves the body with its
    // whole old set.
    if (!guard::FiniteShapes(shapes)) return impl_->Refuse(b, "shapes with a non-finite size or placement");
    // Copies the shapes, so the caller's span need not outlive the call. An empty span leaves the
    // body without shapes, a case BodyBounds handles.
    b->shapes.assign(shapes.begin(), shapes.end());
    impl_->ShapesChanged(*b);
    return true;
}

template <class D>
uint32_t PhysicsWorld<D>::ShapeCount(BodyId id) const {
    auto* b = impl_->Get(id);
    return b ? uint32_t(b->shapes.size()) : 0;
}

template <class D>
void PhysicsWorld<D>::SetShapeTrigger(BodyId id, uint32_t shape, bool trigger) {
    auto* b = impl_->Change(id);
    // An index past the end is ignored, and so is a flag that already has the wanted value.
    if (!b || shape >= b->shapes.size() || b->shapes[shape].trigger == trigger) return;
    b->shapes[shape].trigger = trigger;
    impl_->TriggerChanged(*b, shape);
}
template <class D>
bool PhysicsWorld<D>::IsShapeTrigger(BodyId id, uint32_t shape) const {
    auto* b = impl_->Get(id);
    return b && shape < b->shapes.size() && b->shapes[shape].trigger;
}
template <class D>
void PhysicsWorld<D>::SetShapeLayer(BodyId id, uint32_t shape, uint32_t layer) {
    auto* b = impl_->Get(id);
    // The layer is kept in the record alone; unlike a trigger change, it needs no call to the
    // backend.
    if (b && shape < b->shapes.size()) b->shapes[shape].layer = layer;
}
template <class D>
auto PhysicsWorld<D>::ShapeBounds(BodyId id, uint32_t shape) const -> Bounds {
    auto* b = impl_->Get(id);
    if (!b || shape >= b->shapes.size()) return {};
    return impl_->ShapeBounds(*b, shape);
}

// --- Settings --------------------------------------------------------------------------------

template <class D>
bool PhysicsWorld<D>::SetSettings(BodyId id, const BodySettings& settings) {
    auto* b = impl_->Change(id);
    if (!b) return false;
    if (!FiniteSettings(settings)) {
        // NonFiniteSettings takes a reference it can write to, hence the copy. With reset off it
        // only words the refusal.
        BodySettings shown = settings;
        return impl_->Refuse(b, NonFiniteSettings(shown, false));
    }
    // The record is not written here: the backend gets the new settings while b->settings still
    // holds the old ones.
    impl_->ApplySettings(*b, settings);
    return true;
}
template <class D>
BodySettings PhysicsWorld<D>::Settings(BodyId id) const {
    auto* b = impl_->Get(id);
    return b ? b->settings : BodySettings{0, 0, 0};
}
template <class D>
bool PhysicsWorld<D>::SetMass(BodyId id, float mass) {
    auto* b = impl_->Get(id);
    if (!b) return false;
    // Changes one field of a copy and goes through SetSettings, so the mass meets the same gate.
    // SetMass with NaN is refused as "a mass of nan", and the old mass stays.
    BodySettings s = b->settings;
    s.mass = mass;
    return SetSettings(id, s);
}
template <class D>
float PhysicsWorld<D>::Mass(BodyId id) const {
    auto* b = impl_->Get(id);
    return b ? b->settings.mass : 0.0f;
}

// --- State -----------------------------------------------------------------------------------

template <class D>
auto PhysicsWorld<D>::Position(BodyId id) const -> Vec {
    auto* b = impl_->Get(id);
    return b ? impl_->Position(*b) : Vec{};
}
template <class D>
auto PhysicsWorld<D>::Rotation(BodyId id) const -> Orientation {
    auto* b = impl_->Get(id);
    return b ? impl_->Rotation(*b) : Orientation{};
}
template <class D>
bool PhysicsWorld<D>::SetPose(BodyId id, Vec position, Orientation rotation) {
    auto* b = impl_->Change(id);
    // Both cases return false without telling the listener, which hears only of refused values.
    if (!b || impl_->Busy()) return false;
    // Position and rotation are both checked before either is applied, so a pose is never half
    // set. If both are bad, only the position is named.
    if (!guard::Finite(position)) return impl_->Refuse(b, guard::Shown("a position", position));
    if (!guard::Finite(rotation)) return impl_->Refuse(b, guard::Shown("a rotation", rotation));
    impl_->SetPose(*b, position, rotation);
    return true;
}
template <class D>
auto PhysicsWorld<D>::Velocity(BodyId id) const -> Vec {
    auto* b = impl_->Get(id);
    return b ? impl_->Velocity(*b) : Vec{};
}
template <class D>
auto PhysicsWorld<D>::AngularVelocity(BodyId id) const -> Spin {
    auto* b = impl_->Get(id);
    return b ? impl_->AngularVelocity(*b) : Spin{};
}
template <class D>
bool PhysicsWorld<D>::SetVelocity(BodyId id, Vec v) {
    // Velocity and force changes do not ask whether the backend is busy, as pose, shape and state
    // changes do.
    auto* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(v)) return impl_->Refuse(b, guard::Shown("a velocity", v));
    impl_->SetVelocity(*b, v);
    return true;
}
template <class D>
bool PhysicsWorld<D>::SetAngularVelocity(BodyId id, Spin w) {
    auto* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(w)) return impl_->Refuse(b, guard::Shown("an angular velocity", w));
    impl_->SetAngularVelocity(*b, w);
    return true;
}
template <class D>
auto PhysicsWorld<D>::WorldCenterOfMass(BodyId id) const -> Vec {
    auto* b = impl_->Get(id);
    return b ? impl_->WorldCenterOfMass(*b) : Vec{};
}

template <class D>
bool PhysicsWorld<D>::IsSleeping(BodyId id) const {
    auto* b = impl_->Get(id);
    return b && impl_->IsSleeping(*b);
}
template <class D>
void PhysicsWorld<D>::Sleep(BodyId id) {
    if (auto* b = impl_->Change(id)) impl_->Sleep(*b);
}
template <class D>
void PhysicsWorld<D>::WakeUp(BodyId id) {
    if (auto* b = impl_->Change(id)) impl_->WakeUp(*b);
}

template <class D>
uint64_t PhysicsWorld<D>::MotionStamp(BodyId id) const {
    auto* b = impl_->Get(id);
    return b ? b->motionStamp : 0;
}
template <class D>
bool PhysicsWorld<D>::SetWatched(BodyId id, bool watched) {
    auto* b = impl_->Get(id);
    if (!b) return false;
    b->watched = watched;
    return true;
}
template <class D>
uint64_t PhysicsWorld<D>::WatchedChangeStamp() {
    return WatchedClock();
}

template <class D>
auto PhysicsWorld<D>::GetState(BodyId id) const -> BodyState {
    auto* b = impl_->Get(id);
    return b ? impl_->GetState(*b) : BodyState{};
}
template <class D>
bool PhysicsWorld<D>::SetState(BodyId id, const BodyState& state) {
    auto* b = impl_->Change(id);
    if (!b || impl_->Busy()) return false;
    // The state's fields are opaque to this layer, so the backend judges them. It does so before
    // SetState, and a refused state changes nothing.
    if (!Backend::Finite(state)) return impl_->Refuse(b, "a state with a non-finite pose, velocity or force");
    impl_->SetState(*b, state);
    return true;
}

template <class D>
bool PhysicsWorld<D>::ApplyForce(BodyId id, Vec v, ForceMode mode) {
    auto* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(v)) return impl_->Refuse(b, guard::Shown("a force", v));
    impl_->ApplyForce(*b, v, mode);
    return true;
}

// --- Stepping and queries --------------------------------------------------------------------

template <class D>
bool PhysicsWorld<D>::Step(float dt) {
    // The negated comparison turns away NaN along with zero and negative steps; isfinite is still
    // needed for positive infinity. Busy stops a step from being started inside another.
    if (!(dt > 0) || !std::isfinite(dt) || impl_->Busy()) return false;
    impl_->Step(dt);
    // Raised after the backend returns, so during a step the count is still that of the finished
    // ones. Refused steps are not counted.
    ++impl_->stepCount;
    return true;
}
template <class D>
auto PhysicsWorld<D>::Events() const -> const StepEvents& {
    return impl_->events;
}
template <class D>
const std::vector<BodyId>& PhysicsWorld<D>::MovedBodies() const {
    return impl_->moved;
}
template <class D>
uint64_t PhysicsWorld<D>::StepCount() const {
    return impl_->stepCount;
}

template <class D>
bool PhysicsWorld<D>::RayCast(Vec origin, Vec direction, RayHit& hit, float maxDistance,
                              uint32_t layerMask) const {
    // The backend gets a unit direction, so the caller's vector gives only the heading and never
    // stretches the ray.
    Vec dir = direction.Normalized();
    // Catches a direction that normalises to zero, and a distance that is zero, negative or NaN.
    // The hit is left untouched on these early returns.
    if (dir == Vec{} || !(maxDistance > 0)) return false;
    // With origin (0, 10, 0), direction (0, -2, 0) and an infinite maxDistance, dir is (0, -1, 0),
    // length is 100000 and the ray ends at y = -99990.
    float length = std::min(maxDistance, kMaxRayLength);
    // A ray with an end that is not finite meets nothing (and never reaches the library, which
    // would stop at its own assertion).
    if (!guard::Finite(origin) || !guard::Finite(dir) || !guard::Finite(origin + dir * length)) return false;
    return impl_->RayCast(origin, dir, length, layerMask, hit);
}

// Must stay below the member definitions above, since an explicit instantiation emits only members
// already defined at that point.
template class PhysicsWorld<Dim3>;
template class PhysicsWorld<Dim2>;

// --- 3D only ---------------------------------------------------------------------------------

bool PhysicsWorld3D::IsDynamic(BodyId id) const {
    auto* b = impl_->Get(id);
    return b && b->Dynamic();
}
void PhysicsWorld3D::SetKinematic(BodyId id, bool kinematic) {
    auto* b = impl_->Change(id);
    if (!b || b->kinematic == kinematic) return;
    // Mass and the kinematic flag decide together whether a body is dynamic, so the mass is passed
    // along unchanged. A kinematic body of mass 0 becomes static when the flag is cleared.
    impl_->ChangeMotionClass(*b, b->settings.mass, kinematic);
}
bool PhysicsWorld3D::IsKinematic(BodyId id) const {
    auto* b = impl_->Get(id);
    return b && b->kinematic;
}
bool PhysicsWorld3D::SetContactOrder(BodyId id, uint64_t key) {
    auto* b = impl_->Get(id);
    if (!b) return false;
    // Stored in the record only, with no call to the backend.
    b->contactOrder = key;
    return true;
}
void PhysicsWorld3D::SetGravityOn(BodyId id, bool gravityOn) {
    if (auto* b = impl_->Change(id)) impl_->SetGravityOn(*b, gravityOn);
}
bool PhysicsWorld3D::GravityOn(BodyId id) const {
    auto* b = impl_->Get(id);
    return b && b->gravityOn;
}
void PhysicsWorld3D::SetConstraints(BodyId id, uint8_t locks) {
    if (auto* b = impl_->Change(id)) impl_->SetConstraints(*b, locks);
}
uint8_t PhysicsWorld3D::Constraints(BodyId id) const {
    auto* b = impl_->Get(id);
    return b ? b->constraints : 0;
}
bool PhysicsWorld3D::SetPosition(BodyId id, Vec3 position) {
    auto* b = impl_->Change(id);
    // Keeps the present rotation by reading it back and setting the whole pose, so SetPose does
    // the finite and busy checks. SetRotation does the same with the position.
    return b && SetPose(id, position, impl_->Rotation(*b));
}
bool PhysicsWorld3D::SetRotation(BodyId id, Quat rotation) {
    auto* b = impl_->Change(id);
    return b && SetPose(id, impl_->Position(*b), rotation);
}
bool PhysicsWorld3D::SetShapeMaterial(BodyId id, uint32_t shape, float friction, float restitution) {
    auto* b = impl_->Get(id);
    if (!b || shape >= b->shapes.size()) return false;
    // Either bad number refuses both, and the message shows the pair: "a friction of nan and a
    // restitution of 0.5".
    if (!guard::Finite(friction) || !guard::Finite(restitution))
        return impl_->Refuse(b, "a friction of " + guard::Number(friction) + " and a restitution of " +
                                    guard::Number(restitution));
    auto& d = b->shapes[shape];
    // Equal values count as success but skip ShapesChanged, the same backend call that a whole new
    // set of shapes makes.
    if (d.friction == friction && d.restitution == restitution) return true;
    d.friction = friction;
    d.restitution = restitution;
    impl_->ShapesChanged(*b);
    return true;
}
Bounds3 PhysicsWorld3D::BodyBounds(BodyId id) const {
    auto* b = impl_->Get(id);
    if (!b) return {};
    // A body without shapes has bounds of zero size at its position.
    if (b->shapes.empty()) {
        Vec3 p = impl_->Position(*b);
        return {p, p};
    }
    // Begins with the first shape, not with a default box, which would draw the origin into the
    // result: shapes spanning x 2..3 and 5..6 must give 2..6, not 0..6.
    Bounds3 r = impl_->ShapeBounds(*b, 0);
    for (uint32_t i = 1; i < b->shapes.size(); ++i) {
        Bounds3 s = impl_->ShapeBounds(*b, i);
        r.min = {std::min(r.min.x, s.min.x), std::min(r.min.y, s.min.y), std::min(r.min.z, s.min.z)};
        r.max = {std::max(r.max.x, s.max.x), std::max(r.max.y, s.max.y), std::max(r.max.z, s.max.z)};
    }
    return r;
}
// Turns a blast into one push through ApplyForce, directed from the lowered centre to the body's
// centre of mass and weakening linearly with distance. True means the values were accepted, not
// that the body was pushed: one that is out of range or not dynamic also gives true. A negative
// force pulls towards the centre.
bool PhysicsWorld3D::ApplyExplosion(BodyId id, float force, Vec3 centre, float radius, float upwardsModifier,
                                    ForceMode mode) {
    auto* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(force) || !guard::Finite(centre) || !guard::Finite(radius) ||
        !guard::Finite(upwardsModifier))
        return impl_->Refuse(b, "an explosion of " + guard::Number(force) + " at " + guard::Numbers(centre) +
                                    ", radius " + guard::Number(radius) + ", upwards " +
                                    guard::Number(upwardsModifier));
    if (!b->Dynamic()) return true;
    // Lowering the centre tilts the push upwards and also changes the distance used below. For a
    // centre at the origin, a modifier of 1 and a body at (3, 3, 0), c is (0, -1, 0), d is (3, 4,
    // 0) and dist is 5.
    Vec3 c = centre - Vec3{0, upwardsModifier, 0};
    Vec3 d = impl_->WorldCenterOfMass(*b) - c;
    float dist = d.Length();
    float scale = 1.0f;
    // A radius of zero or less means no range limit and no weakening: scale stays 1.
    if (radius > 0) {
        if (dist > radius) return true;
        // Falls from 1 at the centre to 0 at the radius. With dist 5 and radius 10 it is 0.5, so a
        // force of 100 along (0.6, 0.8, 0) is applied as (30, 40, 0).
        scale = 1.0f - dist / radius;
    }
    // At almost no distance there is no usable direction and the division could give NaN, so the
    // push goes straight up.
    Vec3 dir = dist > 1e-6f ? d / dist : Vec3::Up();
    // ApplyForce looks the id up again and checks the finished vector, so a product that is not
    // finite is refused there.
    return ApplyForce(id, dir * (force * scale), mode);
}
void PhysicsWorld3D::TouchingPoints(std::vector<ContactPoint3D>& out) const {
    impl_->TouchingPoints(out);
}
void PhysicsWorld3D::CopyContactsFrom(const PhysicsWorld3D& originals, std::span<const Mirror> mirrors) {
    impl_->CopyContactsFrom(*originals.impl_, mirrors);
}
void PhysicsWorld3D::SetRefreshAllBounds(bool all) {
    impl_->SetRefreshAllBounds(all);
}

// --- 2D only ---------------------------------------------------------------------------------

void PhysicsWorld2D::SetBodyType(BodyId id, BodyType2D type) {
    auto* b = impl_->Change(id);
    // The wanted type is compared first, so setting the current one is a no-op; a real change is
    // dropped while the backend is busy.
    if (!b || b->type == type || impl_->Busy()) return;
    impl_->SetBodyType(*b, type);
}
BodyType2D PhysicsWorld2D::GetBodyType(BodyId id) const {
    auto* b = impl_->Get(id);
    // A stale id reads as Static, the type that does not move.
    return b ? b->type : BodyType2D::Static;
}
bool PhysicsWorld2D::SetGravityScale(BodyId id, float scale) {
    auto* b = impl_->Change(id);
    if (!b) return false;
    if (!guard::Finite(scale)) return impl_->Refuse(b, guard::Shown("a gravity scale", scale));
    impl_->SetGravityScale(*b, scale);
    return true;
}
void PhysicsWorld2D::SetFixedRotation(BodyId id, bool on) {
    if (auto* b = impl_->Change(id)) impl_->SetFixedRotation(*b, on);
}

} // namespace sc::physics
