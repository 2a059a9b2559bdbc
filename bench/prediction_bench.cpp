// One prediction run, PredictionSystem::Simulate(40), against its baseline measured in the same
// run: a bare btDiscreteDynamicsWorld holding the same bodies, stepped 40 times.
//
// The scene: a ground and N resting pieces (N = 10, 100, 400), each mirrored by a PredictionObject,
// and one spawned projectile (a sphere template registered with Record::Prefabs) that every run
// resets and launches into the first row of pieces. The baseline does by hand what a run must
// do at the least: put back the pieces that the last flight disturbed (asleep, at rest), reset
// and launch the projectile, then take 40 steps of exactly one sub-step each.
//
// Also: the allocations of a warm run (counted by a replaced global operator new) and the cost
// of cloning one original (BM_CloneOriginal).
// Prints prediction / bare per case; the goal is at most 1.15.
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

#include "tests/support/AllocationCounter.hpp"
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sc;

constexpr float kDt = 0.02f;
constexpr int kSteps = 40;
constexpr int kSettleFrames = 200;
const Vec3 kLaunchFrom{0, 0.5f, -3};
const Vec3 kLaunchVelocity{0, 1.5f, 12};

// Pieces on a square grid, 1.5 apart, resting on the ground (top at y = 0).
std::vector<Vec3> Pieces(int n) {
    int side = 1;
    while (side * side < n)
        ++side;
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            {(float(i % side) - float(side - 1) * 0.5f) * 1.5f, 0.5f, float(i / side) * 1.5f + 1.0f});
    return out;
}

float GroundSize(int n) {
    int side = 1;
    while (side * side < n)
        ++side;
    return 2.0f * (float(side) * 1.5f + 10.0f);
}

struct Prediction {
    Runner runner;
    std::shared_ptr<PredictionTimeline> shot;

    explicit Prediction(int n) {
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
        projectile.transform().SetPosition(kLaunchFrom);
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

struct Bare {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape;
    btBoxShape pieceShape{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape projectileShape{0.25f};
    struct Saved {
        btRigidBody* body;
        btTransform pose;
    };
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<Saved> pieces;
    btRigidBody* projectile = nullptr;

    explicit Bare(int n) : groundShape(btVector3(GroundSize(n) * 0.5f, 0.5f, GroundSize(n) * 0.5f)) {
        world.setGravity(btVector3(0, -9.81f, 0));
        Add(0, groundShape, {0, -0.5f, 0});
        for (Vec3 p : Pieces(n))
            Add(1, pieceShape, p);
        projectile = Add(1, projectileShape, kLaunchFrom);
        projectile->forceActivationState(DISABLE_SIMULATION);
        for (int i = 0; i < kSettleFrames; ++i)
            world.stepSimulation(kDt, 0, kDt);
        for (std::size_t i = 1; i + 1 < bodies.size(); ++i)
            pieces.push_back({bodies[i].get(), bodies[i]->getWorldTransform()});
    }
    ~Bare() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    btRigidBody* Add(float mass, btCollisionShape& shape, Vec3 p) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        info.m_friction = 0.6f;
        info.m_angularDamping = 1.0f - std::exp(-0.05f);
        auto body = std::make_unique<btRigidBody>(info);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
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
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(kLaunchFrom.x, kLaunchFrom.y, kLaunchFrom.z));
        projectile->setWorldTransform(start);
        projectile->setInterpolationWorldTransform(start);
        projectile->setAngularVelocity(btVector3(0, 0, 0));
        projectile->setLinearVelocity(btVector3(kLaunchVelocity.x, kLaunchVelocity.y, kLaunchVelocity.z));
        projectile->forceActivationState(ACTIVE_TAG);
        world.updateSingleAabb(projectile);
        for (int i = 0; i < kSteps; ++i)
            world.stepSimulation(kDt, 0, kDt);
        projectile->forceActivationState(DISABLE_SIMULATION);
    }
};

// Both sides of a case run in turn inside the same loop and are timed apart, so that a change
// of machine load during the run hits them alike.
void BM_Simulate40(benchmark::State& state) {
    const int n = int(state.range(0));
    Bare bare(n);
    Prediction prediction(n);
    bare.Run();
    using Clock = std::chrono::steady_clock;
    double tBare = 0, tPrediction = 0;
    std::int64_t runs = 0;
    long allocations = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bare.Run();
        auto t1 = Clock::now();
        allocations += sc::test::CountAllocations([&] { prediction.Run(); });
        auto t2 = Clock::now();
        tBare += std::chrono::duration<double, std::micro>(t1 - t0).count();
        tPrediction += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++runs;
    }
    state.counters["bare_us"] = tBare / double(runs);
    state.counters["prediction_us"] = tPrediction / double(runs);
    state.counters["ratio"] = tPrediction / tBare;
    state.counters["allocs_per_run"] = double(allocations) / double(runs);
}

BENCHMARK(BM_Simulate40)
    ->Arg(10)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Cloning one original: the copy of a box with a collider on a child and a rigid body, moved into
// the prediction scene and stripped. The copies are destroyed outside the timed part.
void BM_CloneOriginal(benchmark::State& state) {
    Runner runner;
    PredictionSystem::Initialize();
    SceneObject& source = SceneObject::Create("Crate");
    source.SetActive(false);
    source.AddComponent<Rigidbody>();
    SceneObject& shell = SceneObject::Create("Shell", &source.transform());
    shell.AddComponent<BoxCollider>();
    source.AddComponent<PredictionObject>();
    source.SetActive(true);
    using Clock = std::chrono::steady_clock;
    std::vector<SceneObject*> made;
    made.reserve(256);
    for (auto _ : state) {
        auto t0 = Clock::now();
        made.push_back(&PredictionSystem::Clone::Retrieve(source, PredictionPhysicsMode::Physics3D));
        auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (made.size() == 256) {
            for (SceneObject* g : made)
                DestroyNow(g);
            made.clear();
        }
    }
}

BENCHMARK(BM_CloneOriginal)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Console output, then a table of the medians over the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name != "median") continue;
            std::string name = r.run_name.str(); // BM_Simulate40/400
            auto& row = rows_[std::stoi(name.substr(name.find('/') + 1))];
            for (const auto& [key, counter] : r.counters)
                row[key] = counter.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSimulate(40), median; ratio = prediction / bare Bullet (goal <= 1.15)\n");
        std::printf("%-7s %11s %15s %7s %15s\n", "pieces", "bare (us)", "prediction (us)", "ratio",
                    "allocs / run");
        for (auto& [n, row] : rows_)
            std::printf("%-7d %11.1f %15.1f %7.3f %15.1f\n", n, row["bare_us"], row["prediction_us"],
                        row["ratio"], row["allocs_per_run"]);
    }

private:
    std::map<int, std::map<std::string, double>> rows_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
