// The ways a game keeps its rules in the preview and reads what a run found: the hooks of marked
// behaviours on clones and copies, the steps' times and contacts, ending a run early, resting
// pieces out of the projectile's reach left out of the run, and the guards against misuse.
#include "PredictionTestWorld.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sc {

// A game rule: counts its hooks, and on request switches its object off in the first step.
class Rule : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(Rule, Behaviour)
public:
    static void Reflect(TypeBuilder<Rule>&) {}
    static std::vector<std::string> calls;
    bool switchOff = false;
    int steps = 0;
    void OnPredictionBegin() override {
        calls.push_back("begin " + sceneObject().name());
        steps = 0;
    }
    void OnPhysicsStep() override {
        ++steps;
        if (switchOff && steps == 1) sceneObject().SetActive(false);
    }
};
std::vector<std::string> Rule::calls;

namespace test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

using Prefabs = PredictionSystem::Record::Prefabs;

class PredictionRules : public PredictionWorld {
protected:
    PredictionRules() { Rule::calls.clear(); }
    /// A ball template outside every scene, launched by `launch`.
    std::shared_ptr<SceneObject> Ball(bool withRule = false) {
        auto t = std::make_shared<SceneObject>("Ball");
        t->Attach(std::make_shared<Transform>());
        t->Attach(std::make_shared<Body>());
        t->Attach(std::make_shared<SphereCollider>());
        if (withRule) t->Attach(std::make_shared<Rule>());
        return t;
    }
    static Rule& RuleOf(SceneObject& g) { return *g.Get<Rule>(); }
};

TEST_F(PredictionRules, AMarkedBehaviourOfACloneStepsWithTheRunsAndNotWithTheFrames) {
    SceneObject& crate = Build("Crate", {0, 3, 0}, [](SceneObject& g) {
        g.Add<BoxCollider>();
        g.Add<Body>();
        g.Add<Rule>();
        g.Add<PredictionObject>();
    });
    Rule& onClone = RuleOf(CloneOf(crate));
    Rule& onOriginal = RuleOf(crate);
    runner.Run(10, kDt);
    EXPECT_EQ(onClone.steps, 0) << "the frame loop does not step a prediction scene's rules";
    EXPECT_EQ(onOriginal.steps, 10);
    PredictionSystem::Simulate(7);
    EXPECT_EQ(onClone.steps, 7);
    PredictionSystem::Simulate(3);
    EXPECT_EQ(onClone.steps, 3) << "begun afresh";
    EXPECT_EQ(Rule::calls, (std::vector<std::string>{"begin Crate", "begin Crate"}));
}

TEST_F(PredictionRules, ACloneThatARuleSwitchedOffTakesPartAgainInTheNextRun) {
    SceneObject& crate = Build("Crate", {0, 3, 0}, [](SceneObject& g) {
        g.Add<BoxCollider>();
        g.Add<Body>();
        g.Add<Rule>();
        g.Add<PredictionObject>();
    });
    SceneObject& clone = CloneOf(crate);
    RuleOf(clone).switchOff = true; // the rule, in the preview, takes its object out of play
    auto line = PredictionSystem::Record::Objects::Add(Prediction(crate));
    PredictionSystem::Simulate(5);
    EXPECT_FALSE(clone.activeFlag());
    PredictionSystem::Simulate(0);
    EXPECT_TRUE(clone.activeFlag());
}

TEST_F(PredictionRules, ACopysRuleBeginsBeforeItsLaunch) {
    auto ball = Ball(true);
    auto line =
        Prefabs::Add(*ball, [](SceneObject& copy) { Rule::calls.push_back("launch " + copy.name()); });
    PredictionSystem::Simulate(2);
    PredictionSystem::Simulate(2);
    EXPECT_EQ(Rule::calls,
              (std::vector<std::string>{"begin Ball", "launch Ball", "begin Ball", "launch Ball"}));
    Prefabs::Remove(line);
}

TEST_F(PredictionRules, EachStepCarriesItsTimeAndTheCopysFirstSolidContact) {
    Ground();
    auto ball = Ball();
    ball->transform().SetPosition({0, 2, 0});
    auto line = Prefabs::Add(*ball, [](SceneObject&) {});
    PredictionSystem::Simulate(60);
    ASSERT_EQ(line->Count(), 60);
    int landed = -1;
    for (int i = 0; i < 60; ++i) {
        const PredictionCoordinate& c = (*line)[std::size_t(i)];
        EXPECT_NEAR(c.Time(), float(i + 1) * kDt, 1e-5f) << i;
        if (c.HasContact() && landed < 0) landed = i;
    }
    ASSERT_GE(landed, 0) << "the ball lands";
    const PredictionCoordinate& c = (*line)[std::size_t(landed)];
    ExpectNear(c.Contact().normal, {0, 1, 0}, 1e-3f);
    EXPECT_NEAR(c.Contact().point.y, 0.0f, 0.05f);
    // Falling 1.5 units (from 2 to its radius above the ground) takes about 0.55 s.
    EXPECT_NEAR(c.Time(), std::sqrt(2 * 1.5f / 9.81f), 0.05f);
    Prefabs::Remove(line);
}

TEST_F(PredictionRules, AListenerEndsTheRunAfterAStep) {
    auto ball = Ball();
    auto line = Prefabs::Add(*ball, [](SceneObject&) {});
    struct Stopper {
        int at = 5;
        void OnStep(int step) {
            if (step == at) PredictionSystem::EndRun();
            EXPECT_THROW(PredictionSystem::Simulate(1), PredictionError) << "no run inside a run";
        }
        void OnDone(int iterations) { done = iterations; }
        int done = -1;
    } stopper;
    PredictionSystem::OnStep() += {&stopper, &Stopper::OnStep};
    PredictionSystem::OnSimulate() += {&stopper, &Stopper::OnDone};
    PredictionSystem::Simulate(40);
    EXPECT_EQ(line->Count(), 5);
    EXPECT_EQ(PredictionSystem::StepsDone(), 5);
    EXPECT_EQ(stopper.done, 40) << "told as asked";
    PredictionSystem::OnStep() -= {&stopper, &Stopper::OnStep};
    PredictionSystem::OnSimulate() -= {&stopper, &Stopper::OnDone};
    Prefabs::Remove(line);
}

// A row of resting boxes in the ball's way and a far pile it cannot reach: the far pile sits
// the run out and the near boxes are knocked; a piece that a timeline records always takes part.
TEST_F(PredictionRules, RestingPiecesOutOfTheProjectilesReachSitTheRunOut) {
    Ground();
    std::vector<SceneObject*> near, far;
    for (int i = 0; i < 3; ++i)
        near.push_back(&Box("Near", {float(i) - 1, 0.5f, 5}));
    for (int i = 0; i < 3; ++i)
        far.push_back(&Box("Far", {14 + float(i) * 1.5f, 0.5f, 15}));
    runner.Run(150, kDt); // asleep
    for (SceneObject* g : far)
        ASSERT_TRUE(g->Get<Body>()->IsSleeping());
    auto ball = Ball();
    ball->transform().SetPosition({0, 0.5f, 0});
    auto shot = Prefabs::Add(*ball, [](SceneObject& copy) { copy.Get<Body>()->SetVelocity({0, 0, 12}); });
    PredictionSystem::Simulate(40);
    for (SceneObject* g : far)
        EXPECT_FALSE(CloneOf(*g).activeFlag()) << "out of reach";
    for (SceneObject* g : near)
        EXPECT_TRUE(CloneOf(*g).activeFlag());
    EXPECT_NE(CloneOf(*near[1]).transform().position(), near[1]->transform().position()) << "knocked";

    auto watched = PredictionSystem::Record::Objects::Add(Prediction(*far[0]));
    PredictionSystem::Simulate(40);
    EXPECT_TRUE(CloneOf(*far[0]).activeFlag());
    EXPECT_FALSE(CloneOf(*far[1]).activeFlag());
    ASSERT_EQ(watched->Count(), 40);
    PredictionSystem::Record::Objects::Remove(watched);
    Prefabs::Remove(shot);
}

// Left out or not, the pieces the projectile never meets change nothing of its flight; a pile
// that comes within reach during the run (the ball passes beside it) is brought in then.
TEST_F(PredictionRules, LeavingPiecesOutChangesNothingOfTheFlight) {
    Ground();
    std::vector<SceneObject*> pile;
    for (int i = 0; i < 4; ++i)
        pile.push_back(&Box("Pile", {3 + float(i) * 1.5f, 0.5f, 9}));
    runner.Run(150, kDt);
    auto ball = Ball();
    ball->transform().SetPosition({0, 0.5f, 0});
    auto shot = Prefabs::Add(*ball, [](SceneObject& copy) { copy.Get<Body>()->SetVelocity({0, 0, 12}); });
    PredictionSystem::Simulate(60);
    const std::vector<PredictionCoordinate> culled = shot->Items();
    EXPECT_TRUE(CloneOf(*pile[0]).activeFlag()) << "brought in as the ball came by";
    EXPECT_FALSE(CloneOf(*pile[3]).activeFlag()) << "never within reach";
    std::vector<std::shared_ptr<PredictionTimeline>> watched;
    for (SceneObject* g : pile)
        watched.push_back(PredictionSystem::Record::Objects::Add(Prediction(*g))); // always in
    PredictionSystem::Simulate(60);
    for (std::size_t i = 0; i < culled.size(); ++i)
        ExpectNear((*shot)[i].Position(), culled[i].Position(), 1e-5f);
    EXPECT_GT(culled.back().Position().z, 9.0f) << "it passes the pile";
    for (auto& w : watched)
        PredictionSystem::Record::Objects::Remove(w);
    Prefabs::Remove(shot);
}

// What the game does to a resting piece that sat the last run out, between two runs and with no
// physics step in between: whatever may make it move, or bring it within the throw's reach,
// has it take part in the very next run; a piece moved into the throw's path stops the throw.
struct SitOutChange {
    const char* name;
    bool kinematic; // the piece stands as a kinematic body (else it rests asleep)
    std::function<void(SceneObject& piece, SceneObject& shelf)> change;
    bool takesPart;
    bool blocksTheThrow;
};

std::ostream& operator<<(std::ostream& os, const SitOutChange& c) {
    return os << c.name;
}

class ASittingOutPiece : public PredictionWorld, public ::testing::WithParamInterface<SitOutChange> {};

const SitOutChange kSitOutChanges[] = {
    {"NothingChanged", false, [](SceneObject&, SceneObject&) {}, false, false},
    {"NothingChangedKinematic", true, [](SceneObject&, SceneObject&) {}, false, false},
    {"Woken", false, [](SceneObject& p, SceneObject&) { p.Get<Body>()->WakeUp(); }, true, false},
    {"Pushed", false,
     [](SceneObject& p, SceneObject&) {
         p.Get<Body>()->SetVelocity({0, 0, -1});
     },
     true, false},
    {"MovedIntoThePathByCode", false,
     [](SceneObject& p, SceneObject&) {
         p.transform().SetPosition({0, 0.5f, 5});
     },
     true, true},
    {"ItsParentMovedIntoThePath", false,
     [](SceneObject&, SceneObject& shelf) {
         shelf.transform().SetPosition({0, 0, 5});
     },
     true, true},
    {"KinematicMovedElsewhereByCode", true,
     [](SceneObject& p, SceneObject&) {
         p.transform().SetPosition({-14, 0.5f, 15});
     },
     false, false},
    {"KinematicLetGo", true, [](SceneObject& p, SceneObject&) { p.Get<Body>()->SetKinematic(false); }, true,
     false},
    {"KinematicMovedByItsBody", true,
     [](SceneObject& p, SceneObject&) {
         p.Get<Body>()->SetPosition({0, 0.5f, 5});
     },
     true, true},
    {"Recorded", false,
     [](SceneObject& p, SceneObject&) { PredictionSystem::Record::Objects::Add(*p.Get<PredictionObject>()); },
     true, false},
};

TEST_P(ASittingOutPiece, TakesPartInTheNextRunOnceItMayMoveOrBeMet) {
    const SitOutChange& c = GetParam();
    Ground();
    SceneObject& shelf = Build("Shelf", {14, 0, 15}, nullptr);
    SceneObject& piece = Build(
        "Piece", {14, 0.5f, 15},
        [&](SceneObject& g) {
            g.Add<BoxCollider>();
            g.Add<Body>().SetKinematic(c.kinematic);
            g.Add<PredictionObject>();
        },
        &shelf.transform());
    runner.Run(150, kDt); // asleep
    auto ball = std::make_shared<SceneObject>("Ball");
    ball->Attach(std::make_shared<Transform>());
    ball->Attach(std::make_shared<Body>());
    ball->Attach(std::make_shared<SphereCollider>());
    ball->transform().SetPosition({0, 0.5f, 0});
    auto shot = Prefabs::Add(*ball, [](SceneObject& copy) { copy.Get<Body>()->SetVelocity({0, 0, 12}); });
    PredictionSystem::Simulate(40);
    PredictionSystem::Simulate(40); // twice: the second run starts from the kept lists
    ASSERT_FALSE(CloneOf(piece).activeFlag()) << "out of reach";
    const float openEnd = shot->back().Position().z;
    ASSERT_GT(openEnd, 6.0f);

    c.change(piece, shelf);
    PredictionSystem::Simulate(40);
    EXPECT_EQ(CloneOf(piece).activeFlag(), c.takesPart);
    if (c.takesPart) {
        const Body& clone = *CloneOf(piece).Get<Body>();
        EXPECT_EQ(clone.kinematic(), piece.Get<Body>()->kinematic());
    }
    if (c.blocksTheThrow)
        EXPECT_LT(shot->back().Position().z, openEnd - 1) << "the throw meets the piece";
    else
        EXPECT_FLOAT_EQ(shot->back().Position().z, openEnd);
    // Left as it is now, the piece is judged alike in the run after.
    PredictionSystem::Simulate(40);
    if (!c.takesPart) {
        EXPECT_FALSE(CloneOf(piece).activeFlag());
    }
    Prefabs::Remove(shot);
}

INSTANTIATE_TEST_SUITE_P(Changes, ASittingOutPiece, ::testing::ValuesIn(kSitOutChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PredictionRules, ASecondPredictionObjectIsRefusedWithAnErrorLine) {
    SceneObject& crate = Build("Crate", {0, 1, 0}, [](SceneObject& g) {
        g.Add<BoxCollider>();
        g.Add<PredictionObject>();
        g.Add<PredictionObject>();
    });
    runner.Step(kDt);
    EXPECT_EQ(crate.GetAll<PredictionObject>().size(), 1u);
    EXPECT_EQ(PredictionSystem::Objects::Collection().size(), 1u);
    ASSERT_FALSE(runner.log.lines.empty());
    EXPECT_TRUE(runner.log.lines.back().error);
    EXPECT_NE(runner.log.lines.back().text.find("'Crate'"), std::string::npos)
        << runner.log.lines.back().text;
    EXPECT_EQ(ScenesNamed("Prediction 3D"), 1);
    Scene* prediction = FindScene("Prediction 3D");
    ASSERT_NE(prediction, nullptr);
    EXPECT_EQ(prediction->rootCount(), 1) << "mirrored once";
}

TEST_F(PredictionRules, AddedAtRunTimeTheModeFollowsTheColliders) {
    SceneObject& flat = SceneObject::Create("Flat");
    flat.Add<BoxCollider2D>();
    PredictionObject& p = flat.Add<PredictionObject>(); // left at its default, 3D
    EXPECT_EQ(p.Mode(), PredictionPhysicsMode::Physics2D);
    EXPECT_EQ(p.Clone()->sceneObject().scene()->name(), "Prediction 2D");
}

TEST_F(PredictionRules, AColliderAddedAfterTheCloneWasMadeIsMirrored) {
    Ground();
    SceneObject& wall = Build("Wall", {0, 1, 4}, [](SceneObject& g) { g.Add<PredictionObject>(); });
    wall.Add<BoxCollider>().SetSize({6, 2, 0.5f}); // after its clone was made
    auto ball = Ball();
    ball->transform().SetPosition({0, 0.5f, 0});
    auto shot = Prefabs::Add(*ball, [](SceneObject& copy) { copy.Get<Body>()->SetVelocity({0, 0, 10}); });
    PredictionSystem::Simulate(40);
    EXPECT_LT(shot->back().Position().z, 4.0f) << "the preview meets the wall";
    EXPECT_NE(Prediction(wall).Clone()->Get<BoxCollider>(), nullptr);
    Prefabs::Remove(shot);
}

} // namespace
} // namespace test
} // namespace sc
