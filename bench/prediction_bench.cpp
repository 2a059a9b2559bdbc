// The cost of the throw preview against its baseline measured in the same run: a bare Bullet
// world holding the bodies a hand-written preview would step, doing by hand what a preview must.
//
// The bare side (FairWorld, MirrorBare) is what a developer would write for one preview with
// Bullet alone, set up as the prediction world is set up:
// - it holds only the bodies that take part in the preview's run: every clone the engine
//   leaves in its prediction world (the pieces that sit a run out, out of the throw's reach,
//   are left out as a hand-written preview would leave them out), with the shapes, materials,
//   masses, damping, axis locks and the moving bodies' state bit for bit (sleep countdown
//   included) that anchoring gives the clones, and the projectile launched as the preview
//   launches it;
// - the broadphase remakes the bounds of the moving bodies only (the resting ones do not move);
// - islands are joined by contacts that touch, not by overlapping bounds, so that pieces packed
//   side by side do not all wake when one is hit;
// - in the levels, the falling rule's ground ray is cast every step.
// Bullet's own solver order is kept: solving contacts in a fixed order is the engine's price for
// two worlds giving the same results, and shows in the ratio. "end_gap" is how far apart the two
// projectiles end: a small gap says that both sides did the same physics.
//
// BM_Pieces/N: a ground and N resting boxes (N = 10, 100, 400), each mirrored by a
// PredictionObject, and a spawned projectile launched into the middle column of boxes, so that
// the run really knocks pieces over; PredictionSystem::Simulate(40).
//
// BM_Level/FILE: each level as its scene file makes it, the player aiming a throw sideways over
// open ground next to the cube; one preview is the shooter's whole work (anchoring, the run until
// the cube rests with the game's rules, recording, drawing the path).
//
// BM_OutOfReach/K: the first level with K mirrored resting pieces beside the field, out of the
// throw's reach (K = 0, 100, 1000, 5000); the bare side does not hold them.
//
// BM_InReach/N: the first level with N loose pieces lying on the field in the throw's path
// (N = 50, 200), the throw aimed into them; the bare side holds the same pieces.
//
// BM_Horizon/S: the in-reach field of 200 pieces, PredictionSystem::Simulate(S) of the throw
// (S = 40, 150, 300 steps).
//
// BM_BreakingGround/F: the breaking-ground level (13) after F frames of play, its first pieces falling behind
// the cube (falling bodies that have turned triggers), and PredictionSystem::Simulate(40) of a
// throw launched at once over the standing pieces.
//
// The two sides of a case alternate which goes first from one iteration to the next and are
// timed apart. Each case reports the mean and the median of both, their ratios and the heap
// allocations (malloc level) of a warm preview; a table of them closes the output.
#include "Scripts/GameplayComponents.hpp"
#include "Scripts/LevelDestroed.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/PreviewGroundPiece.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/SceneWorld.hpp"
#include "platform/render/Camera.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

#include "tests/support/AllocationCounter.hpp"
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace sc;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 0.02f;
constexpr int kSteps = 40;
constexpr int kSettleFrames = 200;
const std::filesystem::path kScenes = SC_SOURCE_DIR "/scenes";

// --- Timing of two sides ---------------------------------------------------------------------

struct Samples {
    std::vector<double> us;
    double Mean() const {
        return us.empty() ? 0 : std::accumulate(us.begin(), us.end(), 0.0) / double(us.size());
    }
    double Median() const {
        if (us.empty()) return 0;
        std::vector<double> v = us;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

// Instruction counts, repeatable on a busy machine: with SC_BENCH_COUNT=prediction (then =bare),
// run one case (--benchmark_filter=CASE --benchmark_min_time=0.05) under
// valgrind --tool=callgrind --collect-atstart=no, and divide the program's total by the timed
// runs it prints: only the named side's timed runs are counted (tools/bench-instructions).
const char* CountedSide() {
    static const char* side = std::getenv("SC_BENCH_COUNT");
    return side ? side : "";
}

double TimeUs(const std::function<void()>& f, const char* side) {
    const bool counted = std::strcmp(CountedSide(), side) == 0;
    if (counted) CALLGRIND_TOGGLE_COLLECT;
    const auto t0 = Clock::now();
    f();
    const auto t1 = Clock::now();
    if (counted) CALLGRIND_TOGGLE_COLLECT;
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// Runs both sides once per iteration, swapping which goes first every time.
void RunPair(benchmark::State& state, const std::function<void()>& bare,
             const std::function<void()>& prediction, long* allocations) {
    Samples b, p;
    std::int64_t i = 0;
    long allocs = 0;
    for (auto _ : state) {
        if (i++ % 2 == 0) {
            b.us.push_back(TimeUs(bare, "bare"));
            p.us.push_back(TimeUs([&] { allocs += sc::test::CountAllocations(prediction); }, "prediction"));
        } else {
            p.us.push_back(TimeUs([&] { allocs += sc::test::CountAllocations(prediction); }, "prediction"));
            b.us.push_back(TimeUs(bare, "bare"));
        }
    }
    static long timedRuns = 0;
    timedRuns += long(i);
    if (*CountedSide()) std::fprintf(stderr, "timed runs of each side so far: %ld\n", timedRuns);
    state.counters["bare_mean_us"] = b.Mean();
    state.counters["bare_median_us"] = b.Median();
    state.counters["prediction_mean_us"] = p.Mean();
    state.counters["prediction_median_us"] = p.Median();
    state.counters["ratio_mean"] = p.Mean() / b.Mean();
    state.counters["ratio_median"] = p.Median() / b.Median();
    state.counters["allocs_per_run"] = double(allocs) / double(std::max<std::int64_t>(i, 1));
    if (allocations) *allocations = allocs;
}

// --- The bare side --------------------------------------------------------------------------

// Bullet's dynamics world set up as the prediction world is: bounds remade for the moving
// bodies only, islands joined by the contacts that touch.
class FairWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (o->isActive() && !o->isStaticOrKinematicObject()) updateSingleAabb(o);
        }
    }
    void calculateSimulationIslands() override {
        btSimulationIslandManager& islands = *getSimulationIslandManager();
        int tags = 0;
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(tags++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        islands.initUnionFind(tags);
        btUnionFind& unions = islands.getUnionFind();
        for (int i = 0; i < getDispatcher()->getNumManifolds(); ++i) {
            const btPersistentManifold* m = getDispatcher()->getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (m->getNumContacts() > 0 && a->mergesSimulationIslands() && b->mergesSimulationIslands())
                unions.unite(a->getIslandTag(), b->getIslandTag());
        }
        islands.storeIslandActivationState(this);
    }
};

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    FairWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
    }
    ~BareWorld() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    static void Launch(btRigidBody& b, Vec3 from, Vec3 velocity) {
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(from.x, from.y, from.z));
        b.setWorldTransform(start);
        b.setInterpolationWorldTransform(start);
        b.setAngularVelocity(btVector3(0, 0, 0));
        b.setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
        b.forceActivationState(ACTIVE_TAG);
    }
};

float DampingOf(float perSecond) {
    return perSecond > 0 ? 1.0f - std::exp(-perSecond) : 0.0f;
}

// Bullet's shape for one of the engine's shape descriptions, made as the engine's world makes it
// (the margin of a box inside it, a hull shrunk by its margin), so that both sides collide alike.
std::unique_ptr<btCollisionShape> BareShape(const physics::ShapeDesc3D& s) {
    using physics::ShapeType3D;
    switch (s.type) {
    case ShapeType3D::Box: {
        const btVector3 half(std::max(std::fabs(s.size.x) * 0.5f, 5e-4f),
                             std::max(std::fabs(s.size.y) * 0.5f, 5e-4f),
                             std::max(std::fabs(s.size.z) * 0.5f, 5e-4f));
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
        return box;
    }
    case ShapeType3D::Sphere:
        return std::make_unique<btSphereShape>(std::max(std::fabs(s.radius), 1e-4f));
    case ShapeType3D::Capsule: {
        const float r = std::max(std::fabs(s.radius), 1e-4f);
        return std::make_unique<btCapsuleShape>(r, std::max(0.0f, std::fabs(s.height) - 2 * r));
    }
    case ShapeType3D::ConvexHull: {
        auto hull = std::make_unique<btConvexHullShape>();
        btConvexHullComputer ch;
        const btScalar shrunk = s.points.empty() ? -1
                                                 : ch.compute(&s.points[0].x, int(sizeof(Vec3)),
                                                              int(s.points.size()), 0.04f, 0.25f);
        if (shrunk < 0 || ch.vertices.size() < 4) {
            for (const Vec3& p : s.points)
                hull->addPoint(btVector3(p.x, p.y, p.z), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.0f);
            return hull;
        }
        for (int i = 0; i < ch.vertices.size(); ++i)
            hull->addPoint(ch.vertices[i], false);
        hull->recalcLocalAabb();
        hull->setMargin(shrunk);
        return hull;
    }
    }
    return nullptr;
}

// What a bare preview of the same throw steps: the bodies of every original whose clone takes
// part in the prediction world's run (its colliders grouped into bodies as the engine groups
// them: a rigid body with the colliders attached to it, a static body per collider without
// one), in the state anchoring gives the clones; and the projectile, `projectile`'s body,
// launched from `from` with `velocity` and stepped `steps` times, each step with the falling
// rule's ground ray when `groundRay`. Between runs it puts back the moving bodies the last run
// moved. Build it after a warm preview, when the clones sitting out are known.
struct MirrorBare : BareWorld {
    // A moving body's state when the run begins, as the engine holds it (Bullet's frames,
    // motion, sleep state and countdown): what anchoring gives its clone.
    struct Saved {
        btRigidBody* body;
        btTransform frame, lastFrame;
        btVector3 velocity, angularVelocity;
        int activation;
        float sleepTimer;
    };
    std::vector<Saved> moving;
    // Pieces of breaking ground that the game lets go during the run, as the preview lets their
    // clones go: turned dynamic triggers before that step, put back standing when a run begins.
    struct LetGo {
        btRigidBody* body;
        int step; // of the run, 1 for the first
        float mass;
        btVector3 inertia;
        btTransform frame;
        int flags;
    };
    std::vector<LetGo> letGo;
    btRigidBody* cube = nullptr;
    Vec3 from, velocity;
    int steps = 0;
    bool groundRay = false;
    float reach = 0;
    int sittingOut = 0;

    MirrorBare(SceneObject& projectile, Vec3 launchFrom, Vec3 launchVelocity, int stepCount, bool ray)
        : from(launchFrom), velocity(launchVelocity), steps(stepCount), groundRay(ray) {
        for (const auto& pair : PredictionSystem::Objects::Collection()) {
            PredictionObject* original = pair.key.Get();
            if (!original || !original->IsLive()) continue;
            const PredictionObject* clone = pair.value.Get();
            if (!clone || !clone->sceneObject().activeInTree()) {
                ++sittingOut;
                continue;
            }
            std::vector<SceneObject*> pending{&original->sceneObject()};
            std::map<Body*, std::vector<Collider*>> attached;
            while (!pending.empty()) {
                SceneObject* g = pending.back();
                pending.pop_back();
                for (const auto& child : g->children())
                    pending.push_back(child.get());
                for (const auto& c : g->components())
                    if (auto* collider = dynamic_cast<Collider*>(c.get());
                        collider && collider->WillTakePart()) {
                        if (Body* rb = collider->attachedBody())
                            attached[rb].push_back(collider);
                        else
                            Add(nullptr, {collider});
                    }
            }
            for (auto& [rb, colliders] : attached)
                Add(rb, colliders);
        }
        std::vector<Collider*> shape;
        for (const auto& c : projectile.components())
            if (auto* collider = dynamic_cast<Collider*>(c.get())) shape.push_back(collider);
        cube = Add(projectile.Get<Body>(), shape, /*projectile=*/true);
        cube->forceActivationState(DISABLE_SIMULATION);
        if (groundRay) reach = float(Layers::Number("Ground"));
    }

    btRigidBody* Add(Body* rb, const std::vector<Collider*>& colliders, bool projectile = false) {
        const Transform& frame = rb ? rb->sceneObject().transform() : colliders[0]->transform();
        std::vector<physics::ShapeDesc3D> descs;
        for (Collider* c : colliders)
            descs.push_back(c->MakeShape(frame));
        // One shape is the body's shape itself, the body's origin at the shape's centre (as the
        // engine makes it: a compound shape of one would cull box pairs by their children's
        // bounds, which the prediction world does not do).
        btCollisionShape* root = nullptr;
        btTransform local = btTransform::getIdentity();
        if (descs.size() == 1) {
            shapes.push_back(BareShape(descs[0]));
            root = shapes.back().get();
            const physics::ShapeDesc3D& d = descs[0];
            local = btTransform(btQuaternion(d.rotation.x, d.rotation.y, d.rotation.z, d.rotation.w),
                                btVector3(d.center.x, d.center.y, d.center.z));
        } else {
            auto compound = std::make_unique<btCompoundShape>();
            for (const auto& d : descs) {
                shapes.push_back(BareShape(d));
                btTransform local(btQuaternion(d.rotation.x, d.rotation.y, d.rotation.z, d.rotation.w),
                                  btVector3(d.center.x, d.center.y, d.center.z));
                compound->addChildShape(local, shapes.back().get());
            }
            shapes.push_back(std::move(compound));
            root = shapes.back().get();
        }
        const bool kinematic = rb && rb->kinematic();
        const float mass = rb && !kinematic ? rb->mass() : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) root->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, root, inertia);
        const Vec3 p = rb ? rb->position() : frame.position();
        const Quat q = rb ? rb->rotation() : frame.rotation();
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        info.m_startWorldTransform.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        info.m_startWorldTransform = info.m_startWorldTransform * local;
        info.m_friction = descs[0].friction;
        info.m_restitution = descs[0].restitution;
        if (rb) {
            info.m_linearDamping = DampingOf(rb->linearDamping());
            info.m_angularDamping = DampingOf(rb->angularDamping());
        }
        auto owned = std::make_unique<btRigidBody>(info);
        btRigidBody* body = owned.get();
        bool trigger = true;
        for (const auto& d : descs)
            trigger = trigger && d.trigger;
        if (trigger)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (kinematic)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (rb && !rb->gravityOn()) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        world.addRigidBody(body);
        if (rb && !rb->gravityOn()) body->setGravity(btVector3(0, 0, 0));
        if (rb) {
            const int c = LockBits(rb->constraints());
            body->setLinearFactor(btVector3(c & physics::kLockMoveX ? 0.f : 1.f,
                                            c & physics::kLockMoveY ? 0.f : 1.f,
                                            c & physics::kLockMoveZ ? 0.f : 1.f));
            body->setAngularFactor(btVector3(c & physics::kLockTurnX ? 0.f : 1.f,
                                             c & physics::kLockTurnY ? 0.f : 1.f,
                                             c & physics::kLockTurnZ ? 0.f : 1.f));
        }
        if (rb && kinematic && !projectile)
            if (const auto* piece = rb->sceneObject().Get<PreviewGroundPiece>())
                if (const LevelDestroed* breaker = piece->Breaker(); breaker && breaker->Shattering()) {
                    const int due = breaker->FallStep(piece->Order()) - breaker->StepsSoFar();
                    if (due >= 1 && due <= steps) {
                        btVector3 pieceInertia(0, 0, 0);
                        root->calculateLocalInertia(rb->mass(), pieceInertia);
                        letGo.push_back({body, due, rb->mass(), pieceInertia, body->getWorldTransform(),
                                         body->getCollisionFlags()});
                    }
                }
        if (rb && !projectile && (mass > 0 || kinematic) && rb->body()) {
            const physics_detail::WorldBody3D& source = *rb->body();
            const physics::BodyState3D st = source.world->world.GetState(source.id);
            Saved saved{body, {}, {}, {}, {}, st.activation, st.sleepTimer};
            std::memcpy(static_cast<void*>(&saved.frame), st.frame, sizeof st.frame);
            std::memcpy(static_cast<void*>(&saved.lastFrame), st.lastFrame, sizeof st.lastFrame);
            saved.velocity = btVector3(st.velocity[0], st.velocity[1], st.velocity[2]);
            saved.angularVelocity =
                btVector3(st.angularVelocity[0], st.angularVelocity[1], st.angularVelocity[2]);
            moving.push_back(saved);
            Restore(saved);
        }
        bodies.push_back(std::move(owned));
        return body;
    }

    void Restore(const Saved& s) {
        btRigidBody& b = *s.body;
        b.setWorldTransform(s.frame);
        b.setInterpolationWorldTransform(s.lastFrame);
        b.setLinearVelocity(s.velocity);
        b.setAngularVelocity(s.angularVelocity);
        b.clearForces();
        b.forceActivationState(s.activation);
        b.setDeactivationTime(s.sleepTimer);
        world.updateSingleAabb(&b);
    }

    [[gnu::noinline]] void Run() {
        // The moving bodies back where the run began, as anchoring puts their clones.
        for (Saved& s : moving) {
            const btRigidBody& b = *s.body;
            if (b.getActivationState() != s.activation || b.getDeactivationTime() != s.sleepTimer ||
                !(b.getWorldTransform() == s.frame) || !(b.getInterpolationWorldTransform() == s.lastFrame) ||
                b.getLinearVelocity() != s.velocity || b.getAngularVelocity() != s.angularVelocity)
                Restore(s);
        }
        for (LetGo& g : letGo)
            if (!(g.body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT)) Stand(g);
        Launch(*cube, from, velocity);
        world.updateSingleAabb(cube);
        for (int i = 0; i < steps; ++i) {
            for (LetGo& g : letGo)
                if (g.step == i + 1) Fall(g);
            if (groundRay) {
                // The falling rule's ground test, as the preview makes it every step: down from
                // the cube's centre.
                const btVector3 o = cube->getWorldTransform().getOrigin();
                btCollisionWorld::ClosestRayResultCallback ray(o, o - btVector3(0, reach, 0));
                world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
            }
            world.stepSimulation(kDt, 0, kDt);
        }
        cube->forceActivationState(DISABLE_SIMULATION);
    }
    void Fall(LetGo& g) {
        btRigidBody& b = *g.body;
        world.removeRigidBody(&b);
        b.setCollisionFlags((g.flags & ~btCollisionObject::CF_KINEMATIC_OBJECT) |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
        b.setMassProps(g.mass, g.inertia);
        b.updateInertiaTensor();
        world.addRigidBody(&b);
        b.forceActivationState(ACTIVE_TAG);
    }
    void Stand(LetGo& g) {
        btRigidBody& b = *g.body;
        world.removeRigidBody(&b);
        b.setCollisionFlags(g.flags);
        b.setMassProps(0, btVector3(0, 0, 0));
        b.setWorldTransform(g.frame);
        b.setInterpolationWorldTransform(g.frame);
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        world.addRigidBody(&b);
    }
    Vec3 End() const {
        const btVector3& o = cube->getWorldTransform().getOrigin();
        return {o.x(), o.y(), o.z()};
    }
};

// The velocity that the shooter's launch gives its copy in the first step: its strength along its
// forward axis, in its force mode, on the template's mass.
Vec3 LaunchVelocity(const ProjectileShooter3D& shooter) {
    const Vec3 push = shooter.transform().forward() * shooter.forcePool;
    const Body* body = shooter.prefab.Checked().Get<Body>();
    const float mass = body ? body->mass() : 1.0f;
    switch (shooter.force.Mode()) {
    case ForceMode::Force:
        return push * (Time::fixedStep() / mass);
    case ForceMode::Impulse:
        return push * (1.0f / mass);
    case ForceMode::Acceleration:
        return push * Time::fixedStep();
    case ForceMode::VelocityChange:
        break;
    }
    return push;
}

// Both sides of a case, timed in turn, the bare one built once the warm preview has told which
// clones take part; `end` is where the preview's projectile ended.
void RunCase(benchmark::State& state, SceneObject& projectile, const std::function<void()>& preview,
             const std::function<Vec3()>& end, Vec3 from, Vec3 velocity, int steps, bool groundRay) {
    preview();
    MirrorBare bare(projectile, from, velocity, steps, groundRay);
    bare.Run();
    RunPair(
        state, [&] { bare.Run(); }, preview, nullptr);
    state.counters["steps"] = steps;
    state.counters["end_gap"] = Vec3::Distance(bare.End(), end());
    state.counters["bodies"] = double(bare.bodies.size());
    state.counters["sitting_out"] = bare.sittingOut;
}

// --- Pieces --------------------------------------------------------------------------------

int Side(int n) {
    int side = 1;
    while (side * side < n)
        ++side;
    return side;
}

// Pieces on a square grid, 1.5 apart, resting on the ground (top at y = 0).
std::vector<Vec3> Pieces(int n) {
    const int side = Side(n);
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            {(float(i % side) - float(side - 1) * 0.5f) * 1.5f, 0.5f, float(i / side) * 1.5f + 1.0f});
    return out;
}

float GroundSize(int n) {
    return 2.0f * (float(Side(n)) * 1.5f + 10.0f);
}

// Straight at the middle column of pieces (the column nearest x = 0), at their height.
Vec3 LaunchFrom(int n) {
    return {Pieces(n)[std::size_t(Side(n) / 2)].x, 0.5f, -3};
}
const Vec3 kLaunchVelocity{0, 0.5f, 12};

/// A resting box mirrored into the prediction scene.
void AddPiece(Vec3 at, Vec3 size = Vec3::One()) {
    SceneObject& g = SceneObject::Create("Piece");
    g.SetActive(false);
    g.transform().SetPosition(at);
    g.Add<BoxCollider>().SetSize(size);
    g.Add<Body>();
    g.Add<PredictionObject>();
    g.SetActive(true);
}

struct PiecesPrediction {
    Runner runner;
    SceneObject* projectile = nullptr;
    std::shared_ptr<PredictionTimeline> shot;

    explicit PiecesPrediction(int n) {
        PredictionSystem::Initialize();
        SceneObject& ground = SceneObject::Create("Ground");
        ground.SetActive(false);
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.Add<BoxCollider>().SetSize({GroundSize(n), 1, GroundSize(n)});
        ground.Add<PredictionObject>();
        ground.SetActive(true);
        for (Vec3 p : Pieces(n))
            AddPiece(p);
        projectile = &SceneObject::Create("Projectile");
        projectile->SetActive(false);
        projectile->transform().SetPosition(LaunchFrom(n));
        projectile->Add<SphereCollider>().SetRadius(0.25f);
        projectile->Add<Body>();
        shot = PredictionSystem::Record::Prefabs::Add(
            *projectile, [](SceneObject& instance) { instance.Get<Body>()->SetVelocity(kLaunchVelocity); });
        // The game's pieces settle and fall asleep; runs on the way warm the timelines.
        for (int i = 0; i < kSettleFrames; ++i) {
            runner.Step(kDt);
            if (i % 20 == 0) Run();
        }
    }
    [[gnu::noinline]] void Run() { PredictionSystem::Simulate(kSteps); }
    Vec3 End() const { return shot && !shot->empty() ? shot->back().Position() : Vec3{}; }
};

void BM_Pieces(benchmark::State& state) {
    const int n = int(state.range(0));
    PiecesPrediction prediction(n);
    RunCase(
        state, *prediction.projectile, [&] { prediction.Run(); }, [&] { return prediction.End(); },
        LaunchFrom(n), kLaunchVelocity, kSteps, false);
}

BENCHMARK(BM_Pieces)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// --- The levels' previews ------------------------------------------------------------------

void Pointer(Runner& runner, InputEvent::Type type, Vec2 at) {
    runner.input.Push(InputEvent{type, at, 0, 0});
    runner.Step(kDt);
}

// A level as its scene file makes it, played headless, with the player's cube and its shooter.
struct Level {
    Runner runner;
    ProjectileShooter3D* shooter = nullptr;
    Body* cube = nullptr;

    explicit Level(const std::string& file) {
        PredictionSystem::Initialize();
        SceneFileOptions options;
        options.templatesDir = kScenes / "templates";
        runner.SetBuildList(
            {{file, [options, file](Scene& s) { LoadSceneFile(kScenes / file, s, options); }}});
        if (!runner.LoadSceneNow(0)) std::abort();
    }
    void FindPlayer() {
        for (SceneObject* g : Scenes::Active().RootObjects())
            if (g->name() == "Player") {
                cube = g->Get<Body>();
                shooter = g->GetBelow<ProjectileShooter3D>();
            }
        if (!shooter || !cube) std::abort();
    }
    Vec2 Screen(Vec3 at) const {
        const Vec3 px = Camera::Primary()->WorldToScreen(at);
        return {px.x, px.y};
    }
    /// Pressed at `press`, dragged in five frames by `pull`, then held still.
    void Aim(Vec3 press, Vec3 pull) {
        Pointer(runner, InputEvent::Type::PointerPress, Screen(press));
        for (int i = 1; i <= 5; ++i)
            Pointer(runner, InputEvent::Type::PointerMove, Screen(press + pull * (float(i) / 5.0f)));
        runner.Run(10, kDt);
    }
    /// Where the copy of the last preview ended.
    Vec3 PreviewEnd() const {
        const auto& timeline = shooter->Timeline();
        return timeline && !timeline->empty() ? timeline->back().Position() : Vec3{};
    }
    /// The shooter's whole preview against the bare side (the falling rule's ray included).
    void Compare(benchmark::State& state) {
        shooter->PreviewNow();
        const int steps = PredictionSystem::StepsDone();
        const Vec3 velocity = LaunchVelocity(*shooter);
        RunCase(
            state, shooter->prefab.Checked(), [&] { shooter->PreviewNow(); }, [&] { return PreviewEnd(); },
            cube->position(), velocity, steps, true);
    }
    /// Simulate(steps) of the aimed throw, launched at once from the shooter.
    void CompareSimulate(benchmark::State& state, int steps) {
        shooter->launchFrom = nullptr;
        const Vec3 velocity = LaunchVelocity(*shooter);
        RunCase(
            state, shooter->prefab.Checked(), [steps] { PredictionSystem::Simulate(steps); },
            [&] { return PreviewEnd(); }, shooter->transform().position(), velocity, steps, true);
    }
};

std::vector<std::string> LevelFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(kScenes)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("level_", 0) == 0 && e.path().extension() == ".json") out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A throw sideways and back from the cube, over the open ground beside it.
void AimBeside(Level& level) {
    const Vec3 at = level.cube->position();
    level.Aim({at.x, 0, at.z - 1}, {0.8f, 0, 0.9f});
}

void BM_Level(benchmark::State& state, const std::string& file) {
    Level level(file);
    level.runner.Run(kSettleFrames, kDt); // everything comes to rest and falls asleep
    level.FindPlayer();
    AimBeside(level);
    level.Compare(state);
}

std::map<int, double> gOutOfReachMean;

// K resting pieces on a platform beside the first level's field, out of the throw's reach.
void BM_OutOfReach(benchmark::State& state) {
    const int extra = int(state.range(0));
    Level level("level_01.json");
    if (extra > 0) {
        const int side = Side(extra);
        SceneObject& platform = SceneObject::Create("Platform");
        platform.SetActive(false);
        platform.transform().SetPosition({60, -0.5f, 0});
        platform.Add<BoxCollider>().SetSize({float(side) * 1.5f + 4, 1, float(side) * 1.5f + 4});
        platform.Add<PredictionObject>();
        platform.SetActive(true);
        for (int i = 0; i < extra; ++i)
            AddPiece({60 + (float(i % side) - float(side - 1) * 0.5f) * 1.5f, 0.5f,
                      (float(i / side) - float(side - 1) * 0.5f) * 1.5f});
    }
    level.runner.Run(kSettleFrames, kDt);
    level.FindPlayer();
    AimBeside(level);
    level.Compare(state);
    gOutOfReachMean[extra] = state.counters["prediction_mean_us"];
}

// N loose pieces of 0.45 stacked in a wall ahead of the first level's cube (layers of 10 x 4,
// 0.5 apart across, standing on each other), all of them within the throw's reach from its
// start, and the throw aimed forward into the wall.
void FieldOfPieces(Level& level, int n) {
    for (int i = 0; i < n; ++i) {
        const int layer = i / 40, row = i % 40 / 10, column = i % 10;
        AddPiece({(float(column) - 4.5f) * 0.5f, 0.225f + float(layer) * 0.45f, 1.5f + float(row) * 0.5f},
                 Vec3::One() * 0.45f);
    }
    level.runner.Run(kSettleFrames, kDt);
    level.FindPlayer();
    const Vec3 at = level.cube->position();
    level.Aim({at.x, 0, at.z - 1}, {0.1f, 0, -1.0f});
}

void BM_InReach(benchmark::State& state) {
    Level level("level_01.json");
    FieldOfPieces(level, int(state.range(0)));
    level.Compare(state);
}

void BM_Horizon(benchmark::State& state) {
    Level level("level_01.json");
    FieldOfPieces(level, 200);
    level.CompareSimulate(state, int(state.range(0)));
}

BENCHMARK(BM_OutOfReach)->Arg(0)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_InReach)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Horizon)->Arg(40)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// BM_BreakingGround/F: the breaking-ground level (13) once F frames of play have let its first pieces fall
// behind the cube (falling bodies, triggers); Simulate(40) of the world with a throw aimed
// forward over the standing pieces, launched at once from the shooter (the copy starts from
// rest), against the same bodies stepped in bare Bullet.
void BM_BreakingGround(benchmark::State& state) {
    Level level("level_13.json");
    level.runner.Run(int(state.range(0)), kDt);
    level.FindPlayer();
    int falling = 0;
    for (const auto& pair : PredictionSystem::Objects::Collection())
        if (PredictionObject* o = pair.key.Get(); o && o->rigidbody() && !o->rigidbody()->kinematic())
            ++falling;
    const Vec3 at = level.cube->position();
    level.Aim({at.x, 0, at.z - 1}, {0.9f, 0, -1.2f});
    level.CompareSimulate(state, kSteps);
    state.counters["falling"] = falling;
}

BENCHMARK(BM_BreakingGround)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Console output, then a table of the cases.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto& row = rows_[r.run_name.str()];
            for (const auto& [key, counter] : r.counters)
                row[key] = counter.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nprediction / the bare world holding the bodies that take part; allocations counted at "
                    "the malloc level\n");
        std::printf("%-36s %12s %12s %12s %12s %8s %8s %8s %8s\n", "case", "bare mean", "bare median",
                    "pred mean", "pred median", "r mean", "r median", "allocs", "end gap");
        for (auto& [name, row] : rows_)
            std::printf("%-36s %10.1fus %10.1fus %10.1fus %10.1fus %8.3f %8.3f %8.2f %8s\n", name.c_str(),
                        row["bare_mean_us"], row["bare_median_us"], row["prediction_mean_us"],
                        row["prediction_median_us"], row["ratio_mean"], row["ratio_median"],
                        row["allocs_per_run"],
                        row.count("end_gap") ? std::to_string(row["end_gap"]).substr(0, 7).c_str() : "-");
        for (const auto& [pieces, mean] : gOutOfReachMean)
            if (pieces > 0 && gOutOfReachMean.count(0))
                std::printf("first level's preview with %d resting pieces out of reach / without: %.3f\n",
                            pieces, mean / gOutOfReachMean[0]);
    }

private:
    std::map<std::string, std::map<std::string, double>> rows_;
};

} // namespace

int main(int argc, char** argv) {
    // The level's file names its components by type.
    sc::RegisterGameplayComponents(sc::TypeRegistry::Instance());
    sc::RegisterSceneFileComponents(sc::TypeRegistry::Instance());
    for (const std::string& file : LevelFiles())
        benchmark::RegisterBenchmark(("BM_Level/" + file.substr(0, file.size() - 5)).c_str(), BM_Level, file)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
