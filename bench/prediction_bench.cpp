// The cost of the throw preview against its baseline measured in the same run: a bare
// btDiscreteDynamicsWorld holding the same bodies and doing by hand what a preview must do.
//
// BM_Pieces/N: a ground and N resting boxes (N = 10, 100, 400), each mirrored by a
// PredictionObject, and a spawned projectile launched into the middle column of boxes, so that
// the run really knocks pieces over. Prediction side: PredictionSystem::Simulate(40). Bare side:
// put back the pieces the last flight moved (asleep, at rest), reset and launch the projectile,
// 40 steps of one sub-step each.
//
// BM_LevelPreview/K: the first level as its scene file makes it, the player aiming a throw
// that absorbs cube 1; one preview is the shooter's whole work (anchoring, the run until the
// cube rests with the game's rules, recording, drawing the path). Bare side: the bodies of the
// level's prediction world (its static and trigger colliders and the cube), the cube reset and
// launched, the same number of steps, each with the ground test's ray. K = 1000 adds that many
// mirrored resting pieces beside the field, out of the throw's reach.
//
// The two sides of a case alternate which goes first from one iteration to the next and are
// timed apart. Each case reports the mean and the median of both, their ratios and the heap
// allocations (malloc level) of a warm preview; a table of them closes the output.
#include "Scripts/GameplayComponents.hpp"
#include "Scripts/Movements.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

#include "tests/support/AllocationCounter.hpp"
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

double TimeUs(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Runs both sides once per iteration, swapping which goes first every time.
void RunPair(benchmark::State& state, const std::function<void()>& bare,
             const std::function<void()>& prediction, long* allocations) {
    Samples b, p;
    std::int64_t i = 0;
    long allocs = 0;
    for (auto _ : state) {
        if (i++ % 2 == 0) {
            b.us.push_back(TimeUs(bare));
            p.us.push_back(TimeUs([&] { allocs += sc::test::CountAllocations(prediction); }));
        } else {
            p.us.push_back(TimeUs([&] { allocs += sc::test::CountAllocations(prediction); }));
            b.us.push_back(TimeUs(bare));
        }
    }
    state.counters["bare_mean_us"] = b.Mean();
    state.counters["bare_median_us"] = b.Median();
    state.counters["prediction_mean_us"] = p.Mean();
    state.counters["prediction_median_us"] = p.Median();
    state.counters["ratio_mean"] = p.Mean() / b.Mean();
    state.counters["ratio_median"] = p.Median() / b.Median();
    state.counters["allocs_per_run"] = double(allocs) / double(std::max<std::int64_t>(i, 1));
    if (allocations) *allocations = allocs;
}

btRigidBody* AddBody(btDiscreteDynamicsWorld& world, std::vector<std::unique_ptr<btRigidBody>>& bodies,
                     float mass, btCollisionShape& shape, Vec3 p, Quat q = {}) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
    info.m_startWorldTransform.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    info.m_friction = 0.6f;
    info.m_angularDamping = 1.0f - std::exp(-0.05f);
    auto body = std::make_unique<btRigidBody>(info);
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return bodies.back().get();
}

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }
    ~BareWorld() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    btCollisionShape& Box(Vec3 half) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
        return *shapes.back();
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

struct PiecesPrediction {
    Runner runner;
    std::shared_ptr<PredictionTimeline> shot;

    explicit PiecesPrediction(int n) {
        PredictionSystem::Initialize();
        SceneObject& ground = SceneObject::Create("Ground");
        ground.SetActive(false);
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().SetSize({GroundSize(n), 1, GroundSize(n)});
        ground.AddComponent<PredictionObject>();
        ground.SetActive(true);
        for (Vec3 p : Pieces(n)) {
            SceneObject& g = SceneObject::Create("Piece");
            g.SetActive(false);
            g.transform().SetPosition(p);
            g.AddComponent<BoxCollider>();
            g.AddComponent<Rigidbody>();
            g.AddComponent<PredictionObject>();
            g.SetActive(true);
        }
        SceneObject& projectile = SceneObject::Create("Projectile");
        projectile.SetActive(false);
        projectile.transform().SetPosition(LaunchFrom(n));
        projectile.AddComponent<SphereCollider>().SetRadius(0.25f);
        projectile.AddComponent<Rigidbody>();
        shot = PredictionSystem::Record::Prefabs::Add(projectile, [](SceneObject& instance) {
            instance.GetComponent<Rigidbody>()->SetVelocity(kLaunchVelocity);
        });
        // The game's pieces settle and fall asleep; runs on the way warm the timelines.
        for (int i = 0; i < kSettleFrames; ++i) {
            runner.Step(kDt);
            if (i % 20 == 0) Run();
        }
    }
    void Run() { PredictionSystem::Simulate(kSteps); }
};

struct PiecesBare : BareWorld {
    struct Saved {
        btRigidBody* body;
        btTransform pose;
    };
    std::vector<Saved> pieces;
    btRigidBody* projectile = nullptr;
    btSphereShape projectileShape{0.25f};
    Vec3 from;

    explicit PiecesBare(int n) : from(LaunchFrom(n)) {
        const float g = GroundSize(n) * 0.5f;
        AddBody(world, bodies, 0, Box({g, 0.5f, g}), {0, -0.5f, 0});
        btCollisionShape& piece = Box({0.5f, 0.5f, 0.5f});
        for (Vec3 p : Pieces(n))
            AddBody(world, bodies, 1, piece, p);
        projectile = AddBody(world, bodies, 1, projectileShape, from);
        projectile->forceActivationState(DISABLE_SIMULATION);
        for (int i = 0; i < kSettleFrames; ++i)
            world.stepSimulation(kDt, 0, kDt);
        for (std::size_t i = 1; i + 1 < bodies.size(); ++i)
            pieces.push_back({bodies[i].get(), bodies[i]->getWorldTransform()});
    }
    void Run() {
        // The pieces that the last flight moved go back, asleep and at rest.
        for (Saved& s : pieces) {
            btRigidBody& b = *s.body;
            if (b.getActivationState() == ISLAND_SLEEPING && b.getWorldTransform() == s.pose) continue;
            b.setWorldTransform(s.pose);
            b.setInterpolationWorldTransform(s.pose);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.forceActivationState(ISLAND_SLEEPING);
            world.updateSingleAabb(&b);
        }
        Launch(*projectile, from, kLaunchVelocity);
        world.updateSingleAabb(projectile);
        for (int i = 0; i < kSteps; ++i)
            world.stepSimulation(kDt, 0, kDt);
        projectile->forceActivationState(DISABLE_SIMULATION);
    }
};

void BM_Pieces(benchmark::State& state) {
    const int n = int(state.range(0));
    PiecesBare bare(n);
    PiecesPrediction prediction(n);
    bare.Run();
    prediction.Run();
    RunPair(
        state, [&] { bare.Run(); }, [&] { prediction.Run(); }, nullptr);
}

BENCHMARK(BM_Pieces)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// --- The level's preview -------------------------------------------------------------------

void Pointer(Runner& runner, InputEvent::Type type, Vec2 at) {
    runner.input.Push(InputEvent{type, at, 0, 0});
    runner.Step(kDt);
}

struct LevelPreview {
    Runner runner;
    ProjectileShooter3D* shooter = nullptr;
    Rigidbody* cube = nullptr;

    explicit LevelPreview(int extraPieces) {
        PredictionSystem::Initialize();
        SceneFileOptions options;
        options.templatesDir = kScenes / "templates";
        runner.SetBuildList(
            {{"Level 1", [options](Scene& s) { LoadSceneFile(kScenes / "level_01.json", s, options); }}});
        if (!runner.LoadSceneNow(0)) std::abort();
        // Resting pieces on a platform beside the field, mirrored, out of the throw's reach.
        if (extraPieces > 0) {
            const int side = Side(extraPieces);
            SceneObject& platform = SceneObject::Create("Platform");
            platform.SetActive(false);
            platform.transform().SetPosition({60, -0.5f, 0});
            platform.AddComponent<BoxCollider>().SetSize({float(side) * 1.5f + 4, 1, float(side) * 1.5f + 4});
            platform.AddComponent<PredictionObject>();
            platform.SetActive(true);
            for (int i = 0; i < extraPieces; ++i) {
                SceneObject& g = SceneObject::Create("Piece");
                g.SetActive(false);
                g.transform().SetPosition({60 + (float(i % side) - float(side - 1) * 0.5f) * 1.5f, 0.5f,
                                           (float(i / side) - float(side - 1) * 0.5f) * 1.5f});
                g.AddComponent<BoxCollider>();
                g.AddComponent<Rigidbody>();
                g.AddComponent<PredictionObject>();
                g.SetActive(true);
            }
        }
        runner.Run(kSettleFrames, kDt); // everything comes to rest and falls asleep
        for (SceneObject* g : Scenes::Active().RootObjects())
            if (g->name() == "Player") {
                cube = g->GetComponent<Rigidbody>();
                shooter = g->GetComponentInChildren<ProjectileShooter3D>();
            }
        if (!shooter || !cube) std::abort();
        // A throw over open ground (no game rule bends it, so the bare side does the same physics),
        // aimed as a player does, then held still.
        Camera* camera = Camera::Main();
        auto screen = [&](Vec3 ground) {
            const Vec3 px = camera->WorldToScreen(ground);
            return Vec2{px.x, px.y};
        };
        const Vec3 press{0, 0, -1}, launch{-0.8f, 0, -0.9f};
        Pointer(runner, InputEvent::Type::PointerPress, screen(press));
        for (int i = 1; i <= 5; ++i)
            Pointer(runner, InputEvent::Type::PointerMove, screen(press - launch * (float(i) / 5.0f)));
        runner.Run(10, kDt);
    }
    void Run() { shooter->PreviewNow(); }
};

// The level's prediction world in bare Bullet: its colliders where the clones stand, the cube
// as a dynamic box that cannot turn.
struct LevelBare : BareWorld {
    btRigidBody* cube = nullptr;
    Vec3 from, velocity;
    int steps = 0;
    float reach = 0;

    LevelBare(const LevelPreview& level, Vec3 launchVelocity, int stepCount)
        : velocity(launchVelocity), steps(stepCount) {
        Scene* prediction = Scenes::Find("Prediction 3D");
        std::vector<SceneObject*> pending;
        for (SceneObject* g : prediction->RootObjects())
            pending.push_back(g);
        while (!pending.empty()) {
            SceneObject* g = pending.back();
            pending.pop_back();
            for (const auto& child : g->children())
                pending.push_back(child.get());
            if (!g->activeInTree() || g->name() == "Projectile") continue;
            const BoxCollider* box = g->GetComponent<BoxCollider>();
            if (!box) continue;
            const Vec3 s = Vec3::Scale(box->size(), g->transform().worldScale()) * 0.5f;
            btRigidBody* b =
                AddBody(world, bodies, 0, Box(s), g->transform().position(), g->transform().rotation());
            if (box->isTrigger())
                b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        const Vec3 half = level.cube->transform().worldScale() * 0.5f;
        from = level.cube->position();
        cube = AddBody(world, bodies, 1, Box(half), from);
        cube->setAngularFactor(btVector3(0, 0, 0));
        cube->setRestitution(0.2f);
        reach = float(Layers::Number("Ground"));
    }
    void Run() {
        Launch(*cube, from, velocity);
        world.updateSingleAabb(cube);
        for (int i = 0; i < steps; ++i) {
            // The falling rule's ground test, as the preview makes it every step.
            const btVector3 o = cube->getWorldTransform().getOrigin() + btVector3(1, 1, 1);
            btCollisionWorld::ClosestRayResultCallback ray(o, o - btVector3(0, reach, 0));
            world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
            world.stepSimulation(kDt, 0, kDt);
        }
        cube->forceActivationState(DISABLE_SIMULATION);
    }
};

std::map<int, double> gLevelMean;

void BM_LevelPreview(benchmark::State& state) {
    const int extra = int(state.range(0));
    LevelPreview level(extra);
    level.Run();
    level.Run();
    const int steps = PredictionSystem::StepsDone();
    const Vec3 velocity = level.shooter->transform().forward() * level.shooter->forcePool;
    LevelBare bare(level, velocity, steps);
    bare.Run();
    RunPair(
        state, [&] { bare.Run(); }, [&] { level.Run(); }, nullptr);
    state.counters["steps"] = steps;
    gLevelMean[extra] = state.counters["prediction_mean_us"];
}

BENCHMARK(BM_LevelPreview)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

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
        std::printf("\nprediction / bare Bullet (goal <= 1.05); allocations counted at the malloc level\n");
        std::printf("%-22s %12s %12s %12s %12s %8s %8s %8s\n", "case", "bare mean", "bare median",
                    "pred mean", "pred median", "r mean", "r median", "allocs");
        for (auto& [name, row] : rows_)
            std::printf("%-22s %10.1fus %10.1fus %10.1fus %10.1fus %8.3f %8.3f %8.2f\n", name.c_str(),
                        row["bare_mean_us"], row["bare_median_us"], row["prediction_mean_us"],
                        row["prediction_median_us"], row["ratio_mean"], row["ratio_median"],
                        row["allocs_per_run"]);
        if (gLevelMean.count(0) && gLevelMean.count(1000))
            std::printf("level preview with 1000 resting pieces / without (goal <= 2): %.3f\n",
                        gLevelMean[1000] / gLevelMean[0]);
    }

private:
    std::map<std::string, std::map<std::string, double>> rows_;
};

} // namespace

int main(int argc, char** argv) {
    // The level's file names its components by type.
    sc::RegisterGameplayComponents(sc::TypeRegistry::Instance());
    sc::RegisterSceneFileComponents(sc::TypeRegistry::Instance());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
