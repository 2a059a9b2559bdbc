// A collider that the game changes after its clone was made (a gate turning into a trigger, a
// collider switched off, the object holding one deactivated, and the way back) is met in the
// prediction as in the game: a body thrown at it stops, or goes through, on the game's own path,
// bit for bit.
#include "PredictionTestWorld.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

namespace sc::test {
namespace {

std::array<std::uint32_t, 7> Bits(const PredictionCoordinate& c) {
    Vec3 p = c.Position();
    Quat q = c.Rotation();
    return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
            std::bit_cast<std::uint32_t>(p.z), std::bit_cast<std::uint32_t>(q.x),
            std::bit_cast<std::uint32_t>(q.y), std::bit_cast<std::uint32_t>(q.z),
            std::bit_cast<std::uint32_t>(q.w)};
}

// How far the thrown body gets: stopped by the wall's front, by the panel behind it, or through.
enum class Reach { Front, Panel, Through };

struct ColliderChange {
    const char* name;
    bool frontTrigger = false;
    bool frontDisabled = false;
    bool panelInactive = false;
    bool undoneBeforeThrow = false; // changed for one run, then set back
    Reach reach = Reach::Front;
};
void PrintTo(const ColliderChange& c, std::ostream* os) {
    *os << c.name;
}

const ColliderChange kChanges[] = {
    {"Unchanged", false, false, false, false, Reach::Front},
    {"FrontTurnsTrigger", true, false, false, false, Reach::Panel},
    {"FrontDisabled", false, true, false, false, Reach::Panel},
    {"FrontTriggerAndPanelDeactivated", true, false, true, false, Reach::Through},
    {"TriggerAndBackToSolid", true, false, false, true, Reach::Front},
    {"DisabledAndDeactivatedThenBack", false, true, true, true, Reach::Front},
};

class PredictionColliderState : public PredictionWorld, public ::testing::WithParamInterface<ColliderChange> {
protected:
    // The wall (its own collider in front, a child panel 2 units behind) and the body, both
    // mirrored; the throw goes along z (x in 2D) without gravity.
    template <class Box, class Rigid>
    void Build(bool twoD) {
        const PredictionPhysicsMode mode =
            twoD ? PredictionPhysicsMode::Physics2D : PredictionPhysicsMode::Physics3D;
        const Vec3 front = twoD ? Vec3{3, 0, 0} : Vec3{0, 0, 3};
        const Vec3 behind = twoD ? Vec3{2, 0, 0} : Vec3{0, 0, 2};
        auto walled = [&](SceneObject& g) {
            auto& c = g.Add<Box>();
            if constexpr (std::is_same_v<Box, BoxCollider>)
                c.SetSize({4, 4, 0.4f});
            else
                c.SetSize({0.4f, 4});
        };
        wall = &PredictionWorld::Build("Wall", front, [&](SceneObject& g) {
            walled(g);
            panel = &PredictionWorld::Build("Panel", front + behind, walled, &g.transform());
            g.Add<PredictionObject>().mode = mode;
        });
        ball = &PredictionWorld::Build("Ball", {}, [&](SceneObject& g) {
            if constexpr (std::is_same_v<Box, BoxCollider>)
                g.Add<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
            else
                g.Add<BoxCollider2D>().SetSize({0.5f, 0.5f});
            auto& body = g.Add<Rigid>();
            if constexpr (std::is_same_v<Rigid, Body>)
                body.SetGravityOn(false);
            else
                body.SetGravityScale(0);
            g.Add<PredictionObject>().mode = mode;
        });
        axis = twoD ? 0 : 2;
        exact = !twoD;
    }

    template <class Box>
    void Apply(const ColliderChange& c, bool on) {
        Box& front = *wall->Get<Box>();
        if (c.frontTrigger) front.SetTrigger(on);
        if (c.frontDisabled) front.SetEnabled(!on);
        if (c.panelInactive) panel->SetActive(!on);
    }

    float Along(Vec3 p) const { return axis == 0 ? p.x : p.z; }

    // The change between runs, the throw, then the prediction against the game's own steps.
    template <class Box>
    Reach ThrowAndCompare(const ColliderChange& c, const std::function<void()>& launch) {
        runner.Run(3, kDt);
        PredictionSystem::Simulate(40); // the clones are warm with the wall as it was built
        Apply<Box>(c, true);
        if (c.undoneBeforeThrow) {
            PredictionSystem::Simulate(40);
            runner.Step(kDt);
            Apply<Box>(c, false);
        }
        runner.Step(kDt);
        launch();
        auto line = PredictionSystem::Record::Objects::Add(Prediction(*ball));
        constexpr int kSteps = 60;
        PredictionSystem::Simulate(kSteps);
        float furthest = 0;
        for (int step = 0; step < kSteps; ++step) {
            runner.Step(kDt);
            SCOPED_TRACE("after step " + std::to_string(step + 1));
            PredictionCoordinate game = PredictionCoordinate::From(ball->transform());
            if (exact)
                EXPECT_EQ(Bits((*line)[std::size_t(step)]), Bits(game));
            else
                EXPECT_LE(Vec3::Distance((*line)[std::size_t(step)].Position(), game.Position()), 1e-3f);
            if (HasFailure()) break;
            furthest = std::max(furthest, Along(game.Position()));
        }
        PredictionSystem::Record::Objects::Remove(line);
        return furthest < 3 ? Reach::Front : furthest < 5.5f ? Reach::Panel : Reach::Through;
    }

    SceneObject* wall = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* ball = nullptr;
    int axis = 2;
    // Box2D's pairs of a rebuilt or re-flagged wall can come in another order in the prediction
    // world than in the game's, which moves the contact's result in the last bits; the 2D case
    // is held to a millimetre, the 3D one to the bit.
    bool exact = true;
};

TEST_P(PredictionColliderState, In3DTheThrowMeetsTheWallAsInTheGame) {
    Build<BoxCollider, Body>(false);
    Reach reach = ThrowAndCompare<BoxCollider>(GetParam(), [&] {
        ball->Get<Body>()->SetVelocity({0, 0, 8});
    });
    EXPECT_EQ(reach, GetParam().reach);
}

TEST_P(PredictionColliderState, In2DTheThrowMeetsTheWallAsInTheGame) {
    Build<BoxCollider2D, Body2D>(true);
    Reach reach = ThrowAndCompare<BoxCollider2D>(GetParam(), [&] {
        ball->Get<Body2D>()->SetVelocity({8, 0});
    });
    EXPECT_EQ(reach, GetParam().reach);
}

INSTANTIATE_TEST_SUITE_P(ChangedBetweenRuns, PredictionColliderState, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sc::test
