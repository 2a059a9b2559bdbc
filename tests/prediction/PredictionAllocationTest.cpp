// A warm prediction run allocates nothing: timelines keep their storage, clones and spawned
// copies are made once, lists are reused. Counted with a replaced global operator new, which is
// why this test is an executable of its own.
#include "PredictionTestWorld.hpp"
#include "tests/support/AllocationCounter.hpp"

namespace sc::test {
namespace {

struct Listener {
    int runs = 0;
    void OnSimulate(int) { ++runs; }
};

class PredictionAllocation : public PredictionWorld {
protected:
    // A ground and a stack of resting pieces, all mirrored, one of them recorded, and a
    // listener for the runs.
    void Mirror() {
        Ground();
        for (int i = 0; i < 20; ++i)
            pieces.push_back(
                &Box("Piece " + std::to_string(i), {float(i % 5) * 1.5f, 0.5f + float(i / 5) * 1.01f, 0}));
        watched = PredictionSystem::Record::Objects::Add(Prediction(*pieces[0]));
        PredictionSystem::OnSimulate() += {&listener, &Listener::OnSimulate};
    }
    void TearDown() override { PredictionSystem::OnSimulate() -= {&listener, &Listener::OnSimulate}; }
    void WarmUp() {
        for (int i = 0; i < 3; ++i) {
            runner.Step(kDt);
            PredictionSystem::Simulate(40);
        }
    }

    std::vector<SceneObject*> pieces;
    std::shared_ptr<PredictionTimeline> watched;
    Listener listener;
};

// Mirrored resting pieces, one of them recorded, a spawned copy launched into them, a listener.
TEST_F(PredictionAllocation, AWarmRunAllocatesNothing) {
    Mirror();
    SceneObject& projectile = Build("Projectile", {0, 1, -5}, [](SceneObject& g) {
        g.Add<SphereCollider>().SetRadius(0.25f);
        g.Add<Body>();
    });
    auto shot = PredictionSystem::Record::Prefabs::Add(projectile, [](SceneObject& instance) {
        instance.Get<Body>()->ApplyForce({0, 4, 12}, ForceMode::VelocityChange);
    });
    WarmUp();
    // A piece that the game moved must be anchored again: still nothing.
    pieces[3]->Get<Body>()->SetVelocity({0, 3, 0});
    long allocations = CountAllocations([] { PredictionSystem::Simulate(40); });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(watched->size(), 40u);
    EXPECT_EQ(shot->size(), 40u);
    EXPECT_EQ(listener.runs, 4);
}

} // namespace
} // namespace sc::test
