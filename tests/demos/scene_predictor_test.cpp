// The scene-simulation predictor: it takes over the stepping of 3D physics, previews a flight
// with a throw-away copy in a scene of its own that mirrors the static obstacles and bouncers,
// and hands the stepping back when it goes. And the bouncer that pushes what hits it.
#include "DemoWorld.hpp"

#include "Scripts/Simulated.hpp"
#include "Scripts/Trajectory/Scripts/Bouncer.hpp"
#include "Scripts/Trajectory/Scripts/PredictionManager.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"

#include <cctype>
#include <string>
#include <vector>

namespace sc::test {
namespace {

// The ground box is centred at y = -0.5 and one unit high, so its top face is at y = 0 and this
// start puts the ball's centre half a unit above it.
constexpr Vec3 kBallStart{0, 0.5f, 0};
constexpr float kBouncerPower = -6; // the normal points into the bouncer: negative throws back

// The accessors look objects up by name in the active scene at each call and cache nothing, so
// they keep working when a test puts a newer runner in front of the fixture's own.
class PredictorWorld : public DemoWorld {
protected:
    void SetUp() override { Build(Scenes::Active()); }

    // Takes the scene as a parameter so that a test can fill a second engine with the same
    // objects. Of these, Ground, Wall and Post have a collider, no body and an active object,
    // which is what the prediction scene is expected to mirror.
    void Build(Scene& s) {
        auto& ground = SceneObject::Create("Ground", s);
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.transform().SetLocalScale({30, 1, 30});
        ground.Add<BoxCollider>();
        ground.Add<MeshRenderer>();

        auto& wall = SceneObject::Create("Wall", s);
        // Centred at x = 5 and one unit thick, so the face towards the ball is at 5 - 0.5 = 4.5,
        // the limit the flight test checks against.
        wall.transform().SetPosition({5, 1, 0});
        wall.transform().SetLocalScale({1, 2, 8});
        wall.Add<BoxCollider>();
        wall.Add<Bouncer>().power = kBouncerPower;

        // The group has no collider itself and holds the post as a child: the mirror has to search
        // below the roots, and it puts the post at the root of its own scene.
        auto& group = SceneObject::Create("Group", s);
        auto& post = SceneObject::Create("Post", &group.transform());
        post.transform().SetPosition({-6, 1, 3});
        post.Add<BoxCollider>();

        auto& ball = SceneObject::Create("Ball", s);
        ball.transform().SetPosition(kBallStart);
        ball.Add<SphereCollider>();
        ball.Add<Body>();

        // The subject: the ball's body and collider and a Simulated, kept inactive.
        auto& subject = SceneObject::Create("Ball Template", s);
        // Switched off before the components are added, so the played scene at no point holds a
        // second active body beside the ball.
        subject.SetActive(false);
        subject.Add<SphereCollider>();
        subject.Add<Body>();
        subject.Add<Simulated>();

        auto& managerObject = SceneObject::Create("Prediction Manager", s);
        auto& line = managerObject.Add<LineRenderer>();
        auto& manager = managerObject.Add<PredictionManager>();
        manager.lineRenderer = &line;
        // The tests below pass their own step count to predict, so this value does not limit them.
        manager.maxIterations = 60;
    }

    // Dereferences without a check: the manager must be a root object of the active scene. Once it
    // has been made to keep across loads, the tests reach it through its singleton instead.
    PredictionManager& Manager() {
        return *Find(Scenes::Active(), "Prediction Manager")->Get<PredictionManager>();
    }
    LineRenderer& Line() { return *Manager().lineRenderer; }
    SceneObject& Subject() { return *Find(Scenes::Active(), "Ball Template"); }
    Body& Ball() { return *Find(Scenes::Active(), "Ball")->Get<Body>(); }
    // Null while no scene of that name exists, so a test steps once before it uses the result.
    Scene* Simulation() { return Scenes::Find(PredictionManager::kSceneName); }

    // Searches root objects only and returns the first match. "Post" is therefore found in the
    // prediction scene, where it is a root, but not in the played scene, where it stands under its
    // group.
    static SceneObject* Find(Scene& s, const std::string& name) {
        for (SceneObject* g : s.RootObjects())
            if (g->name() == name) return g;
        return nullptr;
    }
    std::vector<std::string> RootNames(Scene& s) {
        std::vector<std::string> out;
        for (SceneObject* g : s.RootObjects())
            out.push_back(g->name());
        return out;
    }
    // Counts the depths that predict logs, recognised by a leading digit or minus sign; an error
    // message starting with a word is not counted. The cast is needed because isdigit is undefined
    // for negative char values.
    int TraceLines() const {
        int n = 0;
        for (const auto& l : runner.log.lines)
            n += !l.text.empty() && (std::isdigit(static_cast<unsigned char>(l.text[0])) || l.text[0] == '-');
        return n;
    }
};

TEST_F(PredictorWorld, StartingTakesOverTheSteppingOfThePlayedSceneOnly) {
    Scene& side = Scenes::Create("Side");
    auto& sideBody = SceneObject::Create("Falling", side);
    sideBody.transform().SetPosition({0, 10, 0});
    sideBody.Add<SphereCollider>();
    auto& falling = sideBody.Add<Body>();

    // Creating the manager changes nothing yet; the takeover happens in its first frame, so both
    // sides of that Step are checked.
    EXPECT_TRUE(Physics::autoStep());
    Step(); // the manager starts
    EXPECT_FALSE(Physics::autoStep());
    ASSERT_TRUE(Manager().currentPhysicsScene.IsValid());
    EXPECT_EQ(Manager().currentPhysicsScene.scene(), &Scenes::Active());

    // The played scene advances, one fixed step per physics step; the other scene stands.
    Ball().transform().SetPosition({0, 5, 0});
    // Ten frames of 0.02 s in free fall from y = 5 drop the ball by about 0.2, clear of the 0.1
    // the check asks for.
    Step(10);
    EXPECT_LT(Ball().position().y, 4.9f);
    // Compared exactly: even one physics step would have moved the body off 10.
    EXPECT_EQ(falling.position().y, 10);
    // Only a scene stepped by hand moves besides.
    PhysicsOf(side).Simulate(kDt);
    EXPECT_LT(falling.position().y, 10);
    const float held = falling.position().y;

    // Without a designated scene nothing advances at all.
    Manager().currentPhysicsScene = PhysicsScene{};
    const float ballHeld = Ball().position().y;
    Step(10);
    EXPECT_EQ(Ball().position().y, ballHeld);
    EXPECT_EQ(falling.position().y, held);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PredictorWorld, TheSteppingIsHandedBackWhenTheManagerGoes) {
    Scene& side = Scenes::Create("Side");
    auto& sideBody = SceneObject::Create("Falling", side);
    sideBody.transform().SetPosition({0, 10, 0});
    sideBody.Add<SphereCollider>();
    auto& falling = sideBody.Add<Body>();
    Step();
    ASSERT_FALSE(Physics::autoStep());
    // No frame runs between the destruction and the check: the stepping must come back during the
    // destruction itself.
    DestroyNow(&Manager().sceneObject());
    EXPECT_TRUE(Physics::autoStep());
    Step(10);
    EXPECT_LT(falling.position().y, 9.9f);
}

TEST_F(PredictorWorld, AKeptManagerHandsTheSteppingBackWhenItsSceneIsUnloaded) {
    // The next scene has a falling body but no manager, so the body moves only if the engine steps
    // it again after the load.
    runner.SetBuildList({{"Next", [](Scene& s) {
                              auto& g = SceneObject::Create("Falling", s);
                              g.transform().SetPosition({0, 10, 0});
                              g.Add<SphereCollider>();
                              g.Add<Body>();
                          }}});
    Manager().keepAlive = true; // read by the creation hook: make it keep across loads now
    Manager().sceneObject().KeepAcrossLoads();
    Step();
    ASSERT_FALSE(Physics::autoStep());
    Scenes::Load(0);
    Step(); // loaded at the end of this frame
    EXPECT_TRUE(Singleton<PredictionManager>::isInstanceAlive());
    EXPECT_TRUE(Physics::autoStep());
    // The handle named the scene that was just unloaded; the surviving manager must not go on
    // treating it as something to step.
    EXPECT_FALSE(PredictionManager::instance().currentPhysicsScene.IsValid());
    Step(10);
    EXPECT_LT(Find(Scenes::Active(), "Falling")->transform().position().y, 9.9f);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PredictorWorld, ThePredictionSceneMirrorsTheStaticObstaclesAndTheirBouncers) {
    Step();
    Scene* sim = Simulation();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(Manager().predictionPhysicsScene.scene(), sim);
    // The comparison includes the order, which follows the order of creation in Build.
    EXPECT_EQ(RootNames(*sim), (std::vector<std::string>{"Ground", "Wall", "Post"}))
        << "not the ball (a body), the inactive template, or objects without colliders";
    SceneObject* wall = Find(*sim, "Wall");
    ASSERT_NE(wall->Get<Bouncer>(), nullptr);
    EXPECT_EQ(wall->Get<Bouncer>()->power, kBouncerPower);
    EXPECT_EQ(wall->transform().localScale(), (Vec3{1, 2, 8}));
    EXPECT_EQ(Find(*sim, "Post")->transform().position(), (Vec3{-6, 1, 3}));
    EXPECT_EQ(Find(*sim, "Ground")->Get<MeshRenderer>(), nullptr) << "nothing to draw";
}

TEST_F(PredictorWorld, ThePreviewIsTheFlightTheBallThenMakesBouncerIncluded) {
    // predict is given a position and a push but no starting velocity, so the real ball has to be
    // at rest for the two flights to match.
    Step(30); // the ball settles on the ground
    const Vec3 from = Ball().position();
    const Vec3 push{400, 150, 0};
    const int n = 90;
    // The subject stays in the played scene; a copy of it flies. The last argument ends up in the
    // copy's Lastindex.
    Manager().predict(Subject(), from, push, n, 2);
    ASSERT_EQ(Line().pointCount(), n);
    const std::vector<Vec3> path = Line().points();

    // The same push as the preview got. It takes effect in the next Step, so path[0] is compared
    // with the ball after one step, not with its starting place.
    Ball().ApplyForce(push);
    float furthest = 0;
    int turn = -1;
    for (int i = 0; i < n; ++i) {
        Step();
        const Vec3 real = Ball().position();
        EXPECT_NEAR(path[static_cast<std::size_t>(i)].x, real.x, 1e-4f) << "step " << i;
        EXPECT_NEAR(path[static_cast<std::size_t>(i)].y, real.y, 1e-4f) << "step " << i;
        EXPECT_NEAR(path[static_cast<std::size_t>(i)].z, real.z, 1e-4f) << "step " << i;
        // Finds the first step at which x stops growing: for x = 4.1, 4.2, 3.9 the turn is at the
        // third point and furthest stays 4.2. The first point is excluded because it has no
        // predecessor to turn back from.
        if (path[static_cast<std::size_t>(i)].x > furthest)
            furthest = path[static_cast<std::size_t>(i)].x;
        else if (turn < 0 && i > 0)
            turn = i;
    }
    // The bouncer throws the ball back before it has pressed into the wall's face at 4.5.
    ASSERT_GT(turn, 0) << "the path never turns back";
    EXPECT_LT(furthest, 4.5f);
    EXPECT_LT(path.back().x, furthest - 2) << "thrown back, not just stopped";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PredictorWorld, ZeroIterationsStillMakePlacePushAndRemoveTheCopy) {
    Step();
    // Three points beforehand, so that a count of 0 shows the line was resized and not merely left
    // empty.
    Line().SetPointCount(3);
    const Vec3 at{1, 2, 3};
    Manager().predict(Subject(), at, {0, 100, 0}, 0, 2);
    EXPECT_EQ(Line().pointCount(), 0);
    EXPECT_EQ(TraceLines(), 0);
    // The copy outlives the call and is removed at the end of the frame, which is why it can still
    // be inspected here.
    SceneObject* dummy = Find(*Simulation(), "Ball Template(Clone)");
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->transform().position(), at) << "placed, and not stepped";
    // The template is inactive, so the copy has to be switched on separately or it would take no
    // part in physics.
    EXPECT_TRUE(dummy->activeFlag());
    Step();
    EXPECT_EQ(Find(*Simulation(), "Ball Template(Clone)"), nullptr) << "gone at the end of the frame";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PredictorWorld, EveryStepDrawsAPointAndTracesTheCopysDepthAheadOfIt) {
    Step();
    Manager().predict(Subject(), {0, 3, 0}, {0, 0, 200}, 5, 2);
    ASSERT_EQ(Line().pointCount(), 5);
    std::vector<float> traced;
    for (const auto& l : runner.log.lines)
        if (!l.text.empty() && std::isdigit(static_cast<unsigned char>(l.text[0])))
            traced.push_back(std::stof(l.text));
    // Accepting a leading digit alone is enough here: the flight starts at z = 0 and goes towards
    // +z, so each traced value is at least 1.
    ASSERT_EQ(traced.size(), 5u);
    // A point at z = 0.5 must be traced as 1.5. The match is exact, so the logged text has to keep
    // the float's full precision.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(traced[static_cast<std::size_t>(i)], Line().GetPoint(i).z + 1)
            << "faces +z: one unit ahead";
    EXPECT_GT(Line().GetPoint(4).z, Line().GetPoint(0).z);
}

TEST_F(PredictorWorld, ASecondPreviewInOneFrameFliesTheSameCopyOnFromWhereItWas) {
    Step();
    Manager().predict(Subject(), {0, 3, 0}, {0, 0, 200}, 10, 8);
    const std::vector<Vec3> first = Line().points();
    // No Step in between, so the first copy has not been removed yet and this call finds it again.
    // A frame between the two calls would give a new copy at rest.
    Manager().predict(Subject(), {0, 3, 0}, {0, 0, 200}, 10, 16);
    const std::vector<Vec3> second = Line().points();
    std::vector<SceneObject*> copies;
    for (SceneObject* g : Simulation()->RootObjects())
        if (g->name() == "Ball Template(Clone)") copies.push_back(g);
    ASSERT_EQ(copies.size(), 1u);
    // The second call passed 16, but a reused copy keeps the number it was made with.
    EXPECT_EQ(copies[0]->Get<Simulated>()->Lastindex, 8) << "set when the copy was made";
    // It kept the speed of the first flight and got a second push.
    EXPECT_GT(second.back().z - second.front().z, first.back().z - first.front().z);
}

TEST_F(PredictorWorld, WithoutAValidPhysicsSceneAPreviewDoesNothing) {
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current scene" : "prediction scene");
        // A new engine for each case, since the case spoils one of the manager's handles. While it
        // lives it is the running one, so Build and the accessors work on its scene and not on the
        // fixture's.
        Runner fresh;
        fresh.time.fixedStep = kDt;
        Build(Scenes::Active());
        // One frame starts the manager, which fills both handles and the mirror; only then can one
        // of them be invalidated on its own.
        fresh.Run(1, kDt);
        (current ? Manager().currentPhysicsScene : Manager().predictionPhysicsScene) = PhysicsScene{};
        Line().SetPointCount(2);
        const std::size_t lines = fresh.log.lines.size();
        Manager().predict(Subject(), {0, 3, 0}, {0, 0, 200}, 10, 2);
        // The two points set above are still there: the call gave up before it touched the line,
        // and without logging.
        EXPECT_EQ(Line().pointCount(), 2);
        EXPECT_EQ(fresh.log.lines.size(), lines);
        EXPECT_EQ(Simulation()->rootCount(), 3) << "no copy made";
    }
}

TEST_F(PredictorWorld, ASubjectWithoutABodyOrASimulatedIsAnErrorAndNothingElse) {
    Step();
    auto& noBody = Make("No Body");
    noBody.SetActive(false);
    noBody.Add<SphereCollider>();
    noBody.Add<Simulated>();
    auto& noCounter = Make("No Counter");
    noCounter.SetActive(false);
    noCounter.Add<SphereCollider>();
    noCounter.Add<Body>();
    for (SceneObject* subject : {&noBody, &noCounter}) {
        SCOPED_TRACE(subject->name());
        Line().SetPointCount(2);
        // Emptied for each subject, so the count of exactly one line belongs to this call.
        runner.log.lines.clear();
        Manager().predict(*subject, {0, 3, 0}, {0, 0, 200}, 10, 2);
        ASSERT_EQ(runner.log.lines.size(), 1u);
        EXPECT_TRUE(runner.log.lines[0].error);
        EXPECT_NE(runner.log.lines[0].text.find("'" + subject->name() + "'"), std::string::npos)
            << runner.log.lines[0].text;
        EXPECT_EQ(Line().pointCount(), 2);
        // Still the three mirrored obstacles. No frame has passed, so a copy that was made and
        // then scheduled for removal would show up here.
        EXPECT_EQ(Simulation()->rootCount(), 3);
    }
}

TEST_F(PredictorWorld, WithoutALineAPreviewIsAnErrorNamingTheField) {
    Step();
    // Cleared after the start, so the error comes from predict itself. From here on Line() must
    // not be called, since it dereferences this pointer.
    Manager().lineRenderer = nullptr;
    Manager().predict(Subject(), {0, 3, 0}, {0, 0, 200}, 10, 2);
    ASSERT_EQ(runner.log.lines.size(), 1u);
    EXPECT_NE(runner.log.lines[0].text.find("lineRenderer"), std::string::npos);
    EXPECT_EQ(Simulation()->rootCount(), 3);
}

TEST_F(PredictorWorld, ResettingEmptiesTheLine) {
    Step();
    // Called once with no preview made, then again after one: both must leave an empty line.
    Manager().predicReset();
    EXPECT_EQ(Line().pointCount(), 0);
    Manager().predict(Subject(), {0, 3, 0}, {0, 0, 200}, 10, 2);
    Manager().predicReset();
    EXPECT_EQ(Line().pointCount(), 0);
}

// --- Bouncer -----------------------------------------------------------------------------

// A ball sliding along +x without gravity into a box at x = 3; the velocity after every frame.
std::vector<Vec3> SlideIntoBox(bool bouncer, float power) {
    // Each call has an engine of its own, so runs with the same set-up give identical floats and
    // can be compared exactly.
    Runner runner;
    runner.time.fixedStep = 0.02f;
    auto& box = SceneObject::Create("Box");
    box.transform().SetPosition({3, 0, 0});
    box.Add<BoxCollider>();
    if (bouncer) box.Add<Bouncer>().power = power;
    auto& ball = SceneObject::Create("Ball");
    ball.Add<SphereCollider>();
    auto& body = ball.Add<Body>();
    body.SetGravityOn(false);
    // With a mass other than 1, an impulse differs from the velocity change it causes: 6 / 2 = 3.
    body.SetMass(2);
    body.SetVelocity({4, 0, 0});
    std::vector<Vec3> out;
    // Forty frames of 0.02 s at 4 units a second cover 3.2 units, enough to reach the box's near
    // face at x = 2.5.
    for (int i = 0; i < 40; ++i) {
        runner.Step(0.02f);
        out.push_back(body.velocity());
    }
    for (const auto& l : runner.log.lines)
        EXPECT_FALSE(l.error) << l.text;
    return out;
}

TEST(Bouncer, PushesWhatHitsItByTheContactNormalTimesItsPower) {
    // The contact changes the velocity even without a bouncer. Subtracting this run leaves the
    // bouncer's push alone.
    const std::vector<Vec3> plain = SlideIntoBox(false, 0);
    struct Case {
        float power;
        float dvx; // velocity change along x in the frame of the hit, mass 2
    };
    // The normal points along +x, from the ball into the box, so power 6 adds 6 / 2 = 3 along x
    // and power -6 takes 3 away.
    for (const Case c : {Case{0, 0}, Case{6, 3}, Case{-6, -3}}) {
        SCOPED_TRACE(c.power);
        const std::vector<Vec3> pushed = SlideIntoBox(true, c.power);
        std::size_t hit = 0;
        // Both runs are identical until the bouncer acts, so the first frame with a different x is
        // the frame of the hit.
        while (hit < plain.size() && plain[hit].x == pushed[hit].x)
            ++hit;
        if (c.power == 0) {
            EXPECT_EQ(hit, plain.size()) << "a zero impulse changes nothing";
            // Here hit equals the size of the vectors, so indexing with it below would read past
            // the end.
            continue;
        }
        ASSERT_LT(hit, plain.size()) << "never pushed";
        EXPECT_NEAR(pushed[hit].x - plain[hit].x, c.dvx, 1e-4f);
        EXPECT_EQ(pushed[hit].y, plain[hit].y);
        EXPECT_EQ(pushed[hit].z, plain[hit].z);
    }
    // Thrown back by a negative power: the ball leaves the box behind.
    EXPECT_LT(SlideIntoBox(true, -6).back().x, -2.0f);
}

TEST(Bouncer, LeavesACollidingObjectWithoutABodyAlone) {
    Runner runner;
    runner.time.fixedStep = 0.02f;
    auto& wall = SceneObject::Create("Wall");
    wall.transform().SetPosition({1.5f, 0, 0});
    wall.Add<BoxCollider>();
    // The bouncer itself flies into a static wall: the other party has no body to push.
    auto& bouncer = SceneObject::Create("Bouncer");
    bouncer.Add<BoxCollider>();
    bouncer.Add<Bouncer>().power = -10;
    auto& body = bouncer.Add<Body>();
    body.SetGravityOn(false);
    body.SetVelocity({2, 0, 0});
    // The gap between the faces is 1.0 - 0.5 = 0.5, crossed in about 13 frames at 2 units a
    // second, so the contact falls well within the forty.
    for (int i = 0; i < 40; ++i)
        runner.Step(0.02f);
    for (const auto& l : runner.log.lines)
        EXPECT_FALSE(l.error) << l.text;
    EXPECT_EQ(wall.transform().position(), (Vec3{1.5f, 0, 0}));
}

} // namespace
} // namespace sc::test
