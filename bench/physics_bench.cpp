// One fixed step (0.02 s) of a world of N boxes resting on ground pieces (N = 10, 100, 400),
// through PhysicsWorld3D and through a bare btDiscreteDynamicsWorld holding the same bodies
// created in the same order, both measured in this run. "resting": settled and asleep, as in
// a level between throws; "awake": the same scene with sleeping switched off, so that every
// pair goes through the narrow phase and the solver each step.
// Prints ours / bare per case; the goal is at most 1.10.
#include "platform/physics/PhysicsWorld3D.hpp"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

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
            d.angularDrag = 0;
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

template <class World>
void BM_Step(benchmark::State& state) {
    World w(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        w.Step();
    state.SetLabel(state.range(1) ? "resting" : "awake");
}

BENCHMARK_TEMPLATE(BM_Step, Bare)
    ->ArgsProduct({{10, 100, 400}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_Step, Ours)
    ->ArgsProduct({{10, 100, 400}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Console output plus a record of the medians, for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians; // "<N>/<sleep flag>" -> ns, per world kind

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name != "median") continue;
            std::string name = r.run_name.str(); // BM_Step<Ours>/400/1
            bool ours = name.find("<Ours>") != std::string::npos;
            std::string args = name.substr(name.find('>') + 2);
            (ours ? ours_ : bare_)[args] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOne 0.02 s step, median time, ours / bare Bullet (goal <= 1.10):\n");
        std::printf("%-6s %-8s %12s %12s %8s\n", "boxes", "state", "bare (us)", "ours (us)", "ratio");
        for (const auto& [args, bare] : bare_) {
            auto it = ours_.find(args);
            if (it == ours_.end()) continue;
            std::string n = args.substr(0, args.find('/'));
            bool resting = args.compare(n.size(), 2, "/1") == 0;
            std::printf("%-6s %-8s %12.2f %12.2f %8.3f\n", n.c_str(), resting ? "resting" : "awake", bare,
                        it->second, it->second / bare);
        }
    }

private:
    std::map<std::string, double> ours_, bare_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
