// One fixed step (0.02 s) of a world of N boxes resting on ground pieces (N = 10, 100, 400),
// through PhysicsWorld3D and through a bare btDiscreteDynamicsWorld holding the same bodies
// created in the same order, both measured in this run. "resting": settled and asleep, as in
// a level between throws; "awake": the same scene with sleeping switched off, so that every
// pair goes through the narrow phase and the solver each step.
// A third figure, "scene" (resting only: components have no switch to keep bodies awake),
// steps the same boxes as game objects (BoxCollider + Body in a headless Runner) through
// PhysicsScene::Simulate: the world step plus the transform sync and contact-hook dispatch
// that the frame loop does around it.
// Prints ours / bare per case; the goal is at most 1.10. Sleeping stays on in "resting", so the
// boxes are asleep while measured.
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsWorld.hpp"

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
using namespace sc::physics;

constexpr float kDt = 0.02f;
constexpr int kSettleSteps = 200;

// Ground pieces: a square grid of 2 x 1 x 2 tiles (top at y = 0); one box on each tile.
struct Layout {
    std::vector<Vec3> tiles, boxes;
};

Layout MakeLayout(int n) {
    Layout l;
    int side = 1;
    while (side * side < n)
        ++side;
    for (int i = 0; i < n; ++i) {
        float x = float(i % side) * 2.0f, z = float(i / side) * 2.0f;
        l.tiles.push_back({x, -0.5f, z});
        l.boxes.push_back({x, 0.5f, z});
    }
    return l;
}

struct Ours {
    PhysicsWorld3D world;
    Ours(int n, bool canSleep) {
        Layout l = MakeLayout(n);
        for (Vec3 p : l.tiles) {
            BodyDesc3D d;
            d.mass = 0;
            d.position = p;
            ShapeDesc3D s;
            s.size = {2, 1, 2};
            d.shapes.push_back(s);
            world.CreateBody(d);
        }
        for (Vec3 p : l.boxes) {
            BodyDesc3D d;
            d.position = p;
            d.canSleep = canSleep;
            d.angularDamping = 0;
            ShapeDesc3D s;
            s.size = {1, 1, 1};
            d.shapes.push_back(s);
            world.CreateBody(d);
        }
        for (int i = 0; i < kSettleSteps; ++i)
            world.Step(kDt);
    }
    void Step() { world.Step(kDt); }
};

struct SceneLayer {
    Runner runner;
    PhysicsScene scene;
    SceneLayer(int n, bool) {
        Layout l = MakeLayout(n);
        for (Vec3 p : l.tiles) {
            SceneObject& g = SceneObject::Create("Tile");
            g.transform().SetPosition(p);
            g.Add<BoxCollider>().SetSize({2, 1, 2});
        }
        for (Vec3 p : l.boxes) {
            SceneObject& g = SceneObject::Create("Box");
            g.transform().SetPosition(p);
            g.Add<BoxCollider>();
            g.Add<Body>().SetAngularDamping(0);
        }
        scene = Physics::OfActiveScene();
        for (int i = 0; i < kSettleSteps; ++i)
            scene.Simulate(kDt);
    }
    void Step() { scene.Simulate(kDt); }
};

struct Bare {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape tileShape{btVector3(1, 0.5f, 1)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    Bare(int n, bool canSleep) {
        world.setGravity(btVector3(0, -9.81f, 0));
        Layout l = MakeLayout(n);
        for (Vec3 p : l.tiles)
            Add(0, tileShape, p, true);
        for (Vec3 p : l.boxes)
            Add(1, boxShape, p, canSleep);
        for (int i = 0; i < kSettleSteps; ++i)
            world.stepSimulation(kDt, 0, kDt);
    }
    ~Bare() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    void Add(float mass, btBoxShape& shape, Vec3 p, bool canSleep) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        info.m_friction = 0.6f;
        info.m_angularDamping = 0;
        auto body = std::make_unique<btRigidBody>(info);
        world.addRigidBody(body.get());
        if (!canSleep) body->forceActivationState(DISABLE_DEACTIVATION);
        bodies.push_back(std::move(body));
    }
    void Step() { world.stepSimulation(kDt, 0, kDt); }
};

// The three worlds of one case are stepped in turn inside the same loop, 8 steps each, and
// timed apart, so that a change of machine load during the run hits all of them alike.
void BM_Step(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool resting = state.range(1) != 0;
    Bare bare(n, resting);
    Ours ours(n, resting);
    std::unique_ptr<SceneLayer> scene;
    if (resting) scene = std::make_unique<SceneLayer>(n, true);
    using Clock = std::chrono::steady_clock;
    double tBare = 0, tOurs = 0, tScene = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < 8; ++i)
            bare.Step();
        auto t1 = Clock::now();
        for (int i = 0; i < 8; ++i)
            ours.Step();
        auto t2 = Clock::now();
        if (scene)
            for (int i = 0; i < 8; ++i)
                scene->Step();
        auto t3 = Clock::now();
        tBare += std::chrono::duration<double, std::micro>(t1 - t0).count();
        tOurs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        tScene += std::chrono::duration<double, std::micro>(t3 - t2).count();
        steps += 8;
    }
    state.counters["bare_us"] = tBare / double(steps);
    state.counters["world_us"] = tOurs / double(steps);
    state.counters["world_ratio"] = tOurs / tBare;
    if (scene) {
        state.counters["scene_us"] = tScene / double(steps);
        state.counters["scene_ratio"] = tScene / tBare;
    }
    state.SetLabel(resting ? "resting" : "awake");
}

BENCHMARK(BM_Step)
    ->ArgsProduct({{10, 100, 400}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Console output, then a table of the medians over the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name != "median") continue;
            std::string name = r.run_name.str(); // BM_Step/400/1
            std::string args = name.substr(name.find('/') + 1);
            auto& row = rows_[args];
            for (const auto& [key, counter] : r.counters)
                row[key] = counter.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOne 0.02 s step, median time; ratio = ours / bare Bullet (goal <= 1.10)\n");
        std::printf("%-6s %-8s %11s %11s %7s %11s %7s\n", "boxes", "state", "bare (us)", "world (us)",
                    "ratio", "scene (us)", "ratio");
        for (auto& [args, row] : rows_) {
            std::string n = args.substr(0, args.find('/'));
            bool resting = args.compare(n.size(), 2, "/1") == 0;
            std::printf("%-6s %-8s %11.2f %11.2f %7.3f", n.c_str(), resting ? "resting" : "awake",
                        row["bare_us"], row["world_us"], row["world_ratio"]);
            if (row.count("scene_us")) std::printf(" %11.2f %7.3f", row["scene_us"], row["scene_ratio"]);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> rows_; // "<N>/<resting>" -> counter -> value
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
