// The numbering rule between the player's cube and the numbered cubes, the player's
// feedback of an absorption, the gates and the multiplier banner, driven through real
// trigger contacts of the physics world.
#include "GameplayWorld.hpp"

#include "platform/core/Prefs.hpp"

namespace sc::test {
namespace {

// Builds small levels from GameplayWorld, steps them frame by frame and checks what contacts leave
// behind: the player's number, colours, sizes, open gates, queued banner values and log lines. The
// scenarios add their objects first, then run one frame so that start-up code has seen the
// designer fields, and only then push bodies or call behaviours directly. Cubes lie on the
// player's path along +z, while the gate fixtures start the player at z -20, clear of gates placed
// near the origin. The banner fixture has its own frame length for exact timing, and the level
// label test makes a fresh Runner per case.
class Absorption : public GameplayWorld {
protected:
    void SetUp() override { BuildPlayer(); }

    /// Moves the player's cube along +z until the parent of `c` goes inactive.
    bool AbsorbByContact(const NumberedCube& c) {
        // Callers run a frame before this, so the cube has started up. At 5 units per second the
        // player covers 0.1 per frame: a unit cube at z 3 is met when the player's centre reaches
        // 2.0, after about 20 frames. The velocity stays set afterwards, and the result is false
        // if 500 frames pass without an absorption.
        Push();
        return StepUntil([&] { return !c.parent->activeFlag(); });
    }
};

TEST_F(Absorption, StartShowsNumbersColoursAndSizes) {
    std::vector<NumberedCube> cubes;
    for (int n = 1; n <= 3; ++n)
        cubes.push_back(AddCube(n, {static_cast<float>(3 * n), 0.5f, 10}));
    runner.time.timeScale = 0; // a finished level leaves the game paused
    Step();

    EXPECT_EQ(runner.time.timeScale, 1.0f);
    EXPECT_EQ(player->Myindex, 1);
    for (Label* l : playerLabels)
        EXPECT_EQ(l->text(), "1");
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const NumberedCube& c = cubes[static_cast<std::size_t>(n - 1)];
        ExpectColor(c.mesh->MaterialColor(), NumberColor(n));
        for (Label* l : c.labels)
            EXPECT_EQ(l->text(), std::to_string(n));
        const float s = 1.0f + 0.22f * static_cast<float>(n - 1);
        ExpectNear(c.parent->transform().localScale(), {s, s, s});
        EXPECT_EQ(c.cube->boxCollider.Get(), c.collider);
    }
    // The renderer's object name follows the text directly.
    EXPECT_TRUE(runner.log.Contains("was :Cube"));
    EXPECT_FALSE(runner.log.Contains("was : "));
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(Absorption, SameNumberIsAbsorbedOpensTheNextGateAndRecolours) {
    Gate g1 = AddGate(1, {8, 0.5f, 0});
    Gate g2 = AddGate(2, {-8, 0.5f, 0});
    Gate g3 = AddGate(3, {8, 0.5f, 8});
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3}, 10, {0.5f, 0.5f, 0.5f});
    Step();

    ASSERT_TRUE(AbsorbByContact(c1));

    EXPECT_EQ(player->Myindex, 2);
    for (Label* l : playerLabels)
        EXPECT_EQ(l->text(), "2");
    // The player takes the next number's colour with its own alpha; the burst is opaque.
    ExpectColor(playerMesh->MaterialColor(), NumberColor(2));
    ExpectColor(playerEffect->startColor(), {NumberColor(2).r, NumberColor(2).g, NumberColor(2).b, 1});
    EXPECT_TRUE(playerEffect->isPlaying());
    EXPECT_EQ(player->MultiplierCount(), 1);
    EXPECT_TRUE(banner->Queue().empty()) << "the first absorption of a throw shows no banner";
    EXPECT_FALSE(banner->Busy());

    // Only the gate of the new number opened.
    EXPECT_TRUE(g2.collider->trigger());
    ExpectColor(g2.mesh->MaterialColor(), kGateWin);
    for (const Gate* g : {&g1, &g3}) {
        EXPECT_FALSE(g->collider->trigger());
        ExpectColor(g->mesh->MaterialColor(), kGateClosed);
    }
    EXPECT_TRUE(runner.log.Contains("1--------------"));

    // The cube vanished with its parent; its burst was detached so it outlives it.
    EXPECT_FALSE(c1.parent->activeFlag());
    EXPECT_FALSE(c1.object->IsDestroyed());
    EXPECT_EQ(c1.effect->transform().parent(), nullptr);
    EXPECT_TRUE(c1.effect->sceneObject().activeInTree());
    EXPECT_TRUE(c1.effect->isPlaying());
    // The player's cube went through without slowing down.
    EXPECT_NEAR(body->velocity().z, 5.0f, 1e-3f);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(Absorption, PulseShrinksTheCubeAndGrowsThePivotToTheAbsorbedScalePlusOnePointTwo) {
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3}, 10, {0.5f, 0.5f, 0.5f});
    playerObject->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    Step();
    ASSERT_TRUE(AbsorbByContact(c1));
    body->SetVelocity({0, 0, 0});

    ExpectNear(playerObject->transform().localScale(), {1.35f, 1.35f, 1.35f});
    EXPECT_TRUE(player->Pulse().running());
    Step(8);
    EXPECT_GT(pivot->localScale().x, 1.7f) << "overshoots towards (0.5 + 1.2) x 1.2";
    Step(30);
    ExpectNear(pivot->localScale(), {1.7f, 1.7f, 1.7f});
    ExpectNear(playerObject->transform().localScale(), {1.35f, 1.35f, 1.35f});
}

TEST_F(Absorption, AnAbsorptionDuringAPulseStartsItAnewFromWhereThePivotStands) {
    NumberedCube c1 = AddCube(1, {0, 0.5f, 2});
    NumberedCube c2 = AddCube(2, {0, 0.5f, 2.7f});
    Step();
    ASSERT_TRUE(AbsorbByContact(c1));
    Vec3 grown{};
    ASSERT_TRUE(StepUntil(
        [&] {
            grown = pivot->localScale();
            return !c2.parent->activeFlag();
        },
        10))
        << "cube 2 follows 0.1 s later";

    EXPECT_EQ(player->Myindex, 3);
    EXPECT_TRUE(player->Pulse().running());
    EXPECT_EQ(player->Pulse().elapsed(), 0.0f) << "started afresh";
    ExpectNear(player->Pulse().rest(), c2.parent->transform().localScale() + Vec3{1.2f, 1.2f, 1.2f});
    // The first pulse stopped where it stood.
    ExpectNear(pivot->localScale(), grown);
    Step();
    EXPECT_NE(pivot->localScale().x, grown.x) << "the second goes on from there";
    // The base scale was not touched by the interrupted pulse: 0.9 of the designer's 1.
    ExpectNear(playerObject->transform().localScale(), {0.9f, 0.9f, 0.9f});
    EXPECT_EQ(banner->Queue(), std::vector<int>{0});
}

TEST_F(Absorption, AnotherNumberTurnsSolidAndThePlayerBouncesOff) {
    NumberedCube c2 = AddCube(2, {0, 0.5f, 3});
    c2.collider->SetMaterial({0.6f, 1.0f});
    playerObject->Get<BoxCollider>()->SetMaterial({0.6f, 1.0f});
    Step();
    Push();
    ASSERT_TRUE(StepUntil([&] { return !c2.collider->trigger(); }, 100));
    Step(20);

    EXPECT_LT(body->velocity().z, 0.0f) << "bounced back";
    EXPECT_LT(playerObject->transform().position().z, 2.0f) << "never got through";
    EXPECT_TRUE(c2.parent->activeFlag());
    EXPECT_EQ(player->Myindex, 1);
    ExpectColor(playerMesh->MaterialColor(), kPlayerStart);
    for (Label* l : playerLabels)
        EXPECT_EQ(l->text(), "1");
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(Absorption, OnlyThePlayerAbsorbs) {
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3});
    auto& stranger = SceneObject::Create("Stranger");
    stranger.transform().SetPosition({0, 0.5f, 0});
    playerObject->transform().SetPosition({5, 0.5f, 0});
    auto& rb = stranger.Add<Body>();
    rb.SetGravityOn(false);
    stranger.Add<BoxCollider>();
    Step();
    rb.SetVelocity({0, 0, 5});
    Step(60);

    EXPECT_GT(stranger.transform().position().z, 4.0f) << "passed through the trigger";
    EXPECT_TRUE(c1.parent->activeFlag());
    EXPECT_TRUE(c1.collider->trigger());
    EXPECT_EQ(player->Myindex, 1);
}

// An enemy and a cube met in one physics step: the enemy's handler took the player's cube
// out of play before the cube's entry was handed out. Nothing is absorbed by a cube that is
// gone (its pulse could not start on an inactive behaviour, and the gate would open for it).
TEST_F(Absorption, APlayerCubeOutOfPlayAbsorbsNothing) {
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3});
    Gate g2 = AddGate(2, {-8, 0.5f, 0});
    Step();
    playerObject->SetActive(false);
    c1.cube->OnTriggerEntry(*playerObject->Get<BoxCollider>());
    Step();

    EXPECT_TRUE(c1.parent->activeFlag());
    EXPECT_EQ(player->Myindex, 1);
    EXPECT_FALSE(g2.collider->trigger());
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(Absorption, ChainOfOneThrowQueuesTheBannerFromTheSecondAbsorptionOn) {
    std::vector<NumberedCube> cubes;
    for (int n = 1; n <= 3; ++n)
        cubes.push_back(AddCube(n, {0, 0.5f, 1.5f + 1.5f * static_cast<float>(n)}));
    Step();
    Push();
    ASSERT_TRUE(StepUntil([&] { return !cubes[1].parent->activeFlag(); }));
    EXPECT_EQ(bannerLabel->text(), "x2");
    ASSERT_TRUE(StepUntil([&] { return !cubes[2].parent->activeFlag(); }));

    EXPECT_EQ(player->Myindex, 4);
    EXPECT_EQ(player->MultiplierCount(), 3);
    EXPECT_EQ(banner->Queue(), (std::vector<int>{0, 1})) << "the first entry is still on show";
    for (const char* line : {"1--------------", "2--------------", "3--------------"})
        EXPECT_TRUE(runner.log.Contains(line)) << line;
    // This colour comes from cube 3's own list, which has to reach one entry past the cube's
    // number.
    ExpectColor(playerMesh->MaterialColor(), NumberColor(4));
}

TEST_F(Absorption, TwoCubesOfOneNumberGiveOneAbsorption) {
    NumberedCube a = AddCube(1, {0, 0.5f, 3});
    NumberedCube b = AddCube(1, {0, 0.5f, 6});
    Step();
    Push();
    ASSERT_TRUE(StepUntil([&] { return !b.collider->trigger(); }));
    EXPECT_FALSE(a.parent->activeFlag());
    EXPECT_TRUE(b.parent->activeFlag());
    EXPECT_EQ(player->Myindex, 2);
}

// A cube of number n needs n + 1 colours. With fewer, the absorption must not half happen
// (gate opened and number raised while the cube stays): it is refused with an error line.
TEST_F(Absorption, ColourListTooShortForThePlayerRefusesTheAbsorption) {
    Gate g2 = AddGate(2, {-8, 0.5f, 0});
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3}, /*colours=*/1);
    Step();
    Push();
    Step(60);

    EXPECT_TRUE(HasError("Cube on 'Cube 1/Cube': cannot be absorbed, colorsList holds 1 colours"));
    EXPECT_TRUE(c1.parent->activeFlag());
    EXPECT_EQ(player->Myindex, 1);
    EXPECT_FALSE(g2.collider->trigger());
    ExpectColor(playerMesh->MaterialColor(), kPlayerStart);
    EXPECT_FALSE(runner.log.Contains("--------------"));
}

TEST_F(Absorption, ColourListTooShortForTheCubeKeepsItsColour) {
    NumberedCube c3 = AddCube(3, {0, 0.5f, 3}, /*colours=*/2);
    c3.mesh->material().SetColor({0.3f, 0.3f, 0.3f, 1});
    Step();
    EXPECT_TRUE(HasError("no colour for number 3 (colorsList holds 2)"));
    ExpectColor(c3.mesh->MaterialColor(), {0.3f, 0.3f, 0.3f, 1});
    for (Label* l : c3.labels)
        EXPECT_EQ(l->text(), "3") << "the rest of the start-up still runs";
}

// The player's feedback runs to completion on its own: a failure inside it is an error
// line, and the cube's remaining steps (burst, vanishing) still run.
TEST_F(Absorption, FailureInsidePlayerFeedbackEndsOnlyThatHandler) {
    // The cast gives the field writer an Object* value, which its reference branch accepts, so the
    // field is found and left empty.
    Set(*player, "_uielements", static_cast<Object*>(nullptr));
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3});
    Step();
    ASSERT_TRUE(AbsorbByContact(c1));

    EXPECT_TRUE(HasError("Error in Player.UpdateColor on 'PlayerCube'"));
    EXPECT_TRUE(HasError("_uielements"));
    EXPECT_TRUE(c1.effect->isPlaying());
    EXPECT_EQ(player->Myindex, 2) << "raised by the cube before the feedback";
    // The feedback stopped at its first step.
    ExpectColor(playerMesh->MaterialColor(), kPlayerStart);
}

TEST_F(Absorption, FailureInsideTheCubeHandlerIsReportedAsItsOwn) {
    NumberedCube c1 = AddCube(1, {0, 0.5f, 3});
    Step();
    // The effect goes after the first frame, so start-up succeeds and the failure falls inside the
    // contact handler. The parent then never goes inactive, and the wait below runs through all
    // 500 frames before it returns false.
    DestroyNow(c1.effect);
    ASSERT_FALSE(AbsorbByContact(c1));
    EXPECT_TRUE(HasError("Error in Cube.OnTriggerEntry on 'Cube 1/Cube'"));
    EXPECT_TRUE(HasError("effect"));
}

// --- Gates -----------------------------------------------------------------------------

class Gates : public GameplayWorld {
protected:
    void SetUp() override { BuildPlayer({0, 0.5f, -20}); }
};

struct GateCase {
    int index;
    // With -1 no loop index matches in the test below, so the same comparison demands that all
    // gates stay closed.
    int opened; // position in the registry, or -1
};

class GateRegistry : public GameplayWorld, public ::testing::WithParamInterface<GateCase> {
protected:
    void SetUp() override { BuildPlayer({0, 0.5f, -20}); }
};

// Registry order: 1, 2, 2 (a duplicate), 4.
TEST_P(GateRegistry, ActiveOpensTheFirstGateOfTheNextNumberOnly) {
    std::vector<Gate> g;
    for (int n : {1, 2, 2, 4})
        g.push_back(AddGate(n, {static_cast<float>(g.size()) * 6.0f, 0.5f, 0}));
    Step();
    gates->Active(GetParam().index);
    for (std::size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(g[i].collider->trigger(), static_cast<int>(i) == GetParam().opened) << "gate " << i;
    EXPECT_TRUE(runner.log.Contains(std::to_string(GetParam().index) + "--------------"));
    EXPECT_FALSE(runner.log.Contains(std::to_string(GetParam().index) + "---------------"))
        << "fourteen hyphens";
}

// Index 1 looks for number 2 and opens position 1, leaving the duplicate at position 2 closed.
// Index 0 opens gate 1 and index 3 opens gate 4, while 2 and 7 find no gate numbered 3 or 8.
INSTANTIATE_TEST_SUITE_P(Cases, GateRegistry,
                         ::testing::Values(GateCase{1, 1}, GateCase{0, 0}, GateCase{3, 3}, GateCase{2, -1},
                                           GateCase{7, -1}));

TEST_F(Gates, AnOpenGateVanishesOnlyWhenThePlayerEntersIt) {
    Gate g = AddGate(2, {0, 0.5f, 0});
    auto& enemy = SceneObject::Create("Enemy");
    enemy.SetTag("Enemy");
    enemy.transform().SetPosition({0, 0.5f, -3});
    auto& rb = enemy.Add<Body>();
    rb.SetGravityOn(false);
    enemy.Add<BoxCollider>();
    Step();
    g.finish->Finishactive();
    ExpectColor(g.mesh->MaterialColor(), kGateWin);

    rb.SetVelocity({0, 0, 5});
    Step(60);
    EXPECT_GT(enemy.transform().position().z, 1.0f) << "passed the open gate";
    EXPECT_TRUE(g.object->activeFlag());

    playerObject->transform().SetPosition({0, 0.5f, -3});
    Push();
    ASSERT_TRUE(StepUntil([&] { return !g.object->activeFlag(); }, 100));
    EXPECT_FALSE(g.object->IsDestroyed());
}

TEST_F(Gates, AClosedGateStopsThePlayer) {
    AddGate(2, {0, 0.5f, -17});
    Step();
    Push();
    Step(60);
    // The gate's near face is at -17.1, so the player's centre should stop near -17.6. With
    // nothing in the way, 60 frames would bring it to about -14.
    EXPECT_LT(playerObject->transform().position().z, -17.5f);
}

// --- The banner ------------------------------------------------------------------------

// Frames of 1/32 s, exact in binary, so that a wait of 0.25 s ends on a known frame.
class Banner : public GameplayWorld {
protected:
    static constexpr float kFrame = 1.0f / 32.0f;
    void SetUp() override {
        BuildPlayer();
        // Start-up runs here, so the frames counted in the tests begin at the call that queues a
        // value.
        Step();
    }
    void Frames(int n) { runner.Run(n, kFrame); }
};

TEST_F(Banner, ValuesQueuedInOneFrameShowOnePerSecondInOrder) {
    banner->ShowUiText(2);
    banner->ShowUiText(0);
    banner->ShowUiText(1);
    EXPECT_TRUE(banner->Busy());
    EXPECT_EQ(bannerLabel->text(), "x4");
    Frames(10);
    ExpectNear(bannerLabel->transform().localScale(), {1, 1, 1}); // grown in by 0.25 s
    Frames(21);
    EXPECT_EQ(bannerLabel->text(), "x4");
    EXPECT_LT(bannerLabel->transform().localScale().x, 0.05f) << "shrinking since 0.75 s";
    Frames(1); // 1.0 s
    EXPECT_EQ(bannerLabel->text(), "x2");
    EXPECT_EQ(banner->Queue(), (std::vector<int>{0, 1}));
    Frames(31);
    EXPECT_EQ(bannerLabel->text(), "x2");
    Frames(1); // 2.0 s
    EXPECT_EQ(bannerLabel->text(), "x3");
    EXPECT_EQ(banner->Queue(), std::vector<int>{1});
    Frames(32); // 3.0 s
    EXPECT_TRUE(banner->Queue().empty());
    EXPECT_FALSE(banner->Busy());
    ExpectNear(bannerLabel->transform().localScale(), {0, 0, 0});
}

TEST_F(Banner, AValueQueuedDuringAnEntryWaitsForItsEnd) {
    banner->ShowUiText(0);
    // The new value arrives 3 frames before the entry ends. It must neither cut the entry short
    // nor start a wait of its own: frame 31 still shows "x2" and frame 32 shows "x3".
    Frames(29); // 0.906 s
    banner->ShowUiText(1);
    EXPECT_EQ(bannerLabel->text(), "x2");
    Frames(2);
    EXPECT_EQ(bannerLabel->text(), "x2");
    Frames(1); // 1.0 s
    EXPECT_EQ(bannerLabel->text(), "x3");
}

TEST_F(Banner, WaitsStandStillWhileTheGameIsPaused) {
    banner->ShowUiText(0);
    banner->ShowUiText(1);
    runner.time.timeScale = 0;
    // These 160 frames are 5 s of real frame time, enough for both entries if the waits ignored
    // the time scale.
    Frames(160);
    EXPECT_EQ(bannerLabel->text(), "x2");
    EXPECT_EQ(banner->Queue().size(), 2u);
}

TEST_F(Banner, AReleaseStartsTheMultiplierAgain) {
    // UpdateColor is called directly, as a cube would on absorption, so the count advances without
    // contacts. No frame runs in this test, so queued values stay and the last check sees both
    // zeros.
    player->UpdateColor(NumberColor(2), {1, 1, 1});
    player->UpdateColor(NumberColor(3), {1, 1, 1});
    EXPECT_EQ(banner->Queue(), std::vector<int>{0});
    player->ResetmultCount();
    player->UpdateColor(NumberColor(4), {1, 1, 1});
    EXPECT_EQ(banner->Queue(), std::vector<int>{0}) << "first absorption after a release";
    player->UpdateColor(NumberColor(5), {1, 1, 1});
    EXPECT_EQ(banner->Queue(), (std::vector<int>{0, 0}));
}

// A value with no text would index past the texts: it is an error line and the banner
// carries on as it was.
TEST_F(Banner, AValueWithoutATextIsRefused) {
    bannerLabel->SetText("before");
    banner->ShowUiText(3);
    EXPECT_TRUE(HasError("Uielements on 'Canvas': no banner text for value 3 (_multiplayerText holds 3)"));
    EXPECT_TRUE(banner->Queue().empty());
    EXPECT_FALSE(banner->Busy());
    EXPECT_EQ(bannerLabel->text(), "before");

    banner->ShowUiText(0);
    // A refusal must also leave a running entry alone, so this repeats the bad value while "x2" is
    // showing.
    banner->ShowUiText(9);
    EXPECT_EQ(banner->Queue(), std::vector<int>{0}) << "the entry on show is not disturbed";
    EXPECT_EQ(bannerLabel->text(), "x2");
}

TEST_F(Banner, ReenabledBannerShowsItsQueue) {
    banner->ShowUiText(0);
    banner->ShowUiText(1);
    // Switching the banner off interrupts the entry but keeps its values. The next call appends 2
    // and starts again from the front, so the new value does not jump ahead.
    banner->SetEnabled(false);
    banner->SetEnabled(true);
    banner->ShowUiText(2);
    EXPECT_TRUE(banner->Busy());
    EXPECT_EQ(bannerLabel->text(), "x2") << "the queue resumes from its oldest value";
    EXPECT_EQ(banner->Queue(), (std::vector<int>{0, 1, 2}));
}

TEST(LevelLabel, ShowsTheStoredLevelAsStored) {
    for (auto [stored, shown] : {std::pair<int, const char*>{-1, "0"}, {7, "7"}, {12, "12"}}) {
        SCOPED_TRACE(shown);
        Runner runner;
        if (stored >= 0) runner.prefs.SetInt("level", stored);
        auto& canvas = SceneObject::Create("Canvas");
        auto& level = SceneObject::Create("Level", &canvas.transform());
        level.Add<Label>();
        auto& banner = canvas.Add<Uielements>();
        Set(banner, "_textLevelNumber", &level);
        runner.Step(kDt);
        EXPECT_EQ(level.Get<Label>()->text(), shown);
    }
}

} // namespace
} // namespace sc::test
