// The ground that breaks away: ordering the pieces at design time, the falls at play time
// with their warning tints and switch-offs, saved lists that do not fit together, and the
// delayed switch-offs themselves.
#include "GameplayWorld.hpp"

#include "Scripts/DemoExtension.hpp"
#include "Scripts/LevelDestroed.hpp"
#include "prediction/Objects/PredictionObject.hpp"

#include <algorithm>

namespace sc::test {
namespace {

constexpr Rgba kStone{0.5f, 0.5f, 0.5f, 1};

class Shatter : public ::testing::Test {
protected:
    /// `design`: the scene is loaded for design-time commands, as `scene command` loads it.
    explicit Shatter(bool design = false) {
        runner.SetDesignMode(design);
        stone = Material::Create("stone", kStone);
        ground = &SceneObject::Create("Ground");
        target = &SceneObject::Create("Target").transform();
        level = &SceneObject::Create("Level").Add<LevelDestroed>();
        level->_groundParent = &ground->transform();
        level->tg = target;
    }

    /// A piece under the ground: a kinematic body, a hull collider and a renderer.
    SceneObject& AddPiece(Vec3 at, bool renderer = true, bool collider = true) {
        SceneObject& g = SceneObject::Create("Piece " + std::to_string(pieces.size()), &ground->transform());
        g.transform().SetLocalPosition(at);
        g.Add<Body>().SetKinematic(true);
        if (collider) g.Add<MeshCollider>();
        if (renderer) g.Add<MeshRenderer>().SetSharedMaterial(stone);
        pieces.emplace_back(&g);
        return g;
    }
    /// `count` pieces one unit apart along +x, from x = 0.
    void AddRow(int count) {
        for (int i = 0; i < count; ++i)
            AddPiece({static_cast<float>(i), -0.5f, 0});
    }
    Body* PieceBody(int i) const { return pieces[static_cast<std::size_t>(i)]->Get<Body>(); }
    bool Fell(int i) const { return !PieceBody(i)->kinematic(); }
    bool Tinted(int i) const {
        const MeshRenderer* r = pieces[static_cast<std::size_t>(i)]->Get<MeshRenderer>();
        const Rgba c = r->MaterialColor();
        return c.r == LevelDestroed::kWarningTint.r && c.g == LevelDestroed::kWarningTint.g &&
               c.b == LevelDestroed::kWarningTint.b;
    }
    std::vector<Body*> Ordered() const {
        std::vector<Body*> out;
        for (auto& r : level->rigidbodies)
            out.push_back(r.Get());
        return out;
    }
    /// The saved lists of a finished ordering: `_rbs` in piece order, `rigidbodies` nearest
    /// first by `order` (piece numbers).
    void Saved(const std::vector<int>& order) {
        level->_rbs.clear();
        for (auto& p : pieces)
            level->_rbs.emplace_back(p->Get<Body>());
        level->rigidbodies.clear();
        for (int i : order)
            level->rigidbodies.emplace_back(PieceBody(i));
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& l : runner.log.lines)
            if (l.error) out.push_back(l.text);
        return out;
    }
    void Step(int frames = 1) { runner.Run(frames, kDt); }

    Runner runner;
    std::shared_ptr<Material> stone;
    SceneObject* ground = nullptr;
    Transform* target = nullptr;
    LevelDestroed* level = nullptr;
    // These references turn null when a piece is destroyed, which the broken-list tests use to
    // skip it.
    std::vector<Ref<SceneObject>> pieces;
};

// --- Ordering at design time ---------------------------------------------------------------

class Ordering : public Shatter {
protected:
    Ordering() : Shatter(true) {}
    // Design-time routines are driven by StepDesign, not by the play-time Run that Step uses.
    void DesignFrames(int n) {
        for (int i = 0; i < n; ++i)
            runner.StepDesign(kDt);
    }
};

TEST_F(Ordering, NearestFirstOnePiecePerFrameTiesInCollectedOrderEachPieceOnce) {
    target->SetPosition({0, -0.5f, 0});
    // Distances 2, 1, 1, 3, 2, 1: three ties at 1 and two at 2.
    for (float x : {2.0f, -1.0f, 1.0f, 3.0f, -2.0f, 1.0f})
        AddPiece({x, -0.5f, 0});
    AddPiece({0.5f, -0.5f, 0}).SetActive(false); // switched off: not a piece of the ground
    level->Definied();
    ASSERT_EQ(level->_rbs.size(), 6u);
    EXPECT_EQ(level->rigidbodies.size(), 1u) << "the first step runs at once";
    for (int frame = 1; frame <= 5; ++frame) {
        DesignFrames(1);
        EXPECT_EQ(level->rigidbodies.size(), static_cast<std::size_t>(frame + 1));
    }
    EXPECT_TRUE(level->HasRoutines()) << "the step that finds the list full ends it";
    DesignFrames(1);
    EXPECT_FALSE(level->HasRoutines());
    EXPECT_EQ(Ordered(), (std::vector<Body*>{PieceBody(1), PieceBody(2), PieceBody(5), PieceBody(0),
                                             PieceBody(4), PieceBody(3)}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Ordered()[static_cast<std::size_t>(i)]->transform().GetSiblingIndex(), i);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Ordering, OnlyTheFirst200PiecesTakeTheirRankAsSiblingIndex) {
    AddRow(205);
    target->SetPosition({204, -0.5f, 0}); // the last piece made is the nearest
    level->Definied();
    DesignFrames(205);
    ASSERT_FALSE(level->HasRoutines());
    ASSERT_EQ(level->rigidbodies.size(), 205u);
    EXPECT_EQ(level->rigidbodies[0].Get(), PieceBody(204));
    EXPECT_EQ(level->rigidbodies[204].Get(), PieceBody(0));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(level->rigidbodies[static_cast<std::size_t>(i)]->transform().GetSiblingIndex(), i);
    // Pieces 4 to 0, ranked 200 to 204, were not moved: the others were put in front of
    // them, so they keep the order they were made in.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PieceBody(i)->transform().GetSiblingIndex(), 200 + i);
}

TEST_F(Ordering, AnEmptyGroundEndsAtOnce) {
    // With nothing to sort, the routine ends inside the call, and no design frame is needed.
    level->Definied();
    EXPECT_FALSE(level->HasRoutines());
    EXPECT_TRUE(level->_rbs.empty());
    EXPECT_TRUE(level->rigidbodies.empty());
}

TEST_F(Ordering, StopDefiniedLeavesThePartOrderedSoFarAndASecondDefiniedStartsOver) {
    AddRow(10);
    level->Definied();
    DesignFrames(3);
    level->StopDefinied();
    EXPECT_FALSE(level->HasRoutines());
    DesignFrames(20);
    EXPECT_EQ(level->rigidbodies.size(), 4u);

    level->Definied();
    DesignFrames(4);
    level->Definied(); // again before the first has finished
    DesignFrames(30);
    ASSERT_EQ(level->rigidbodies.size(), 10u);
    std::vector<Body*> sorted = Ordered();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each piece once";
}

TEST_F(Ordering, AMissingTargetIsAnErrorNamingTheField) {
    AddRow(3);
    level->tg.Reset();
    level->Definied();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("LevelDestroed"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'Level'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("tg"), std::string::npos) << errors[0];
}

TEST_F(Ordering, ShowAllItemsSwitchesPiecesOnAndMarksThoseOffTheGroundLayer) {
    Layers::Define("Ground", 8);
    AddRow(3);
    level->Definied();
    pieces[0]->SetActive(false);
    pieces[1]->SetLayer(8);
    pieces[2]->Add<PredictionObject>();
    level->showAllitems();
    EXPECT_TRUE(pieces[0]->activeFlag());
    EXPECT_EQ(pieces[0]->GetAll<PredictionObject>().size(), 1u);
    EXPECT_EQ(pieces[1]->GetAll<PredictionObject>().size(), 0u) << "on the layer \"Ground\"";
    EXPECT_EQ(pieces[2]->GetAll<PredictionObject>().size(), 1u) << "one is enough";
}

// --- Breaking away at play time ------------------------------------------------------------

TEST_F(Shatter, PiecesFallFarthestFirstInGameTimeTurningIntoTriggersAndMirrored) {
    AddRow(5);
    Saved({0, 1, 2, 3, 4}); // piece 0 nearest the target
    level->_everyDownTime = 0.1f;
    std::vector<std::uint64_t> fellAt(5, 0);
    auto watch = [&] {
        for (int i = 0; i < 5; ++i)
            if (!fellAt[static_cast<std::size_t>(i)] && Fell(i))
                fellAt[static_cast<std::size_t>(i)] = runner.time.frameCount;
    };
    Step();
    watch();
    EXPECT_EQ(fellAt[4], 1u) << "the first piece falls at start-up";
    EXPECT_TRUE(pieces[4]->Get<MeshCollider>()->trigger());
    EXPECT_FALSE(pieces[3]->Get<MeshCollider>()->trigger());
    for (auto& p : pieces)
        EXPECT_NE(p->Get<PredictionObject>(), nullptr) << p->name();

    runner.time.timeScale = 0;
    for (int i = 0; i < 100; ++i, watch())
        Step();
    EXPECT_EQ(std::count(fellAt.begin(), fellAt.end(), 0u), 4) << "nothing falls while game time stands";
    runner.time.timeScale = 1;
    for (int i = 0; i < 40; ++i, watch())
        Step();
    // 0.1 s of game time is five fixed steps of 0.02 s, one a frame here: a piece is let go
    // before the step that brings its time, so it falls in that frame's step.
    EXPECT_EQ(fellAt, (std::vector<std::uint64_t>{120, 115, 110, 105, 1}));
    EXPECT_LT(pieces[4]->transform().position().y, -1.0f) << "it fell through the others";
    EXPECT_TRUE(Errors().empty());
}

// A piece falls before the fixed step that brings its time: at the same step, whether the
// frames come 30, 60 or 120 a second (the preview lets its clone go at that step too).
class ShatterAtAFrameRate : public Shatter, public ::testing::WithParamInterface<float> {};

TEST_P(ShatterAtAFrameRate, PiecesFallAtTheSameFixedSteps) {
    AddRow(5);
    Saved({0, 1, 2, 3, 4});
    level->_everyDownTime = 0.1f;
    std::vector<int> fellAt(5, -1); // fixed steps since the start-up, pieces 4 to 0
    while (std::count(fellAt.begin(), fellAt.end(), -1) > 0 && runner.time.fixedTime < 1.0) {
        runner.Step(GetParam());
        for (int i = 0; i < 5; ++i)
            if (fellAt[std::size_t(4 - i)] < 0 && Fell(i)) fellAt[std::size_t(4 - i)] = level->StepsSoFar();
    }
    // The first at start-up, before the first frame's steps (seen once they ran); then one
    // every 0.1 s of game time, five steps of 0.02 s, each before the step that brings it.
    EXPECT_LE(fellAt[0], 2) << "seen after the first frame, which runs at most two steps";
    EXPECT_EQ(std::vector<int>(fellAt.begin() + 1, fellAt.end()), (std::vector<int>{5, 10, 15, 20}));
}

INSTANTIATE_TEST_SUITE_P(Frames, ShatterAtAFrameRate, ::testing::Values(1.0f / 30, 1.0f / 60, 1.0f / 120));

// The expected pieces are listed in ascending order, as the test collects them. With a count of 2,
// the fall of piece 4 marks 3 and 2, written as {2, 3}. A count of 10 stops at the four pieces
// that are left.
struct TintCase {
    const char* name;
    int count;
    std::vector<int> tintedAfterFirstFall; // the pieces fall 4, 3, 2, 1, 0
};

class WarningTint : public Shatter, public ::testing::WithParamInterface<TintCase> {};

TEST_P(WarningTint, TintsThePiecesNextInLineThatExist) {
    const TintCase& c = GetParam();
    AddRow(5);
    Saved({0, 1, 2, 3, 4});
    level->_everyDownTime = 0.1f;
    level->_countItemRedBeforedown = c.count;
    Step();
    std::vector<int> tinted;
    for (int i = 0; i < 5; ++i)
        if (Tinted(i)) tinted.push_back(i);
    EXPECT_EQ(tinted, c.tintedAfterFirstFall);
    // Tinting the shared material would colour the whole ground at once.
    EXPECT_EQ(stone->color().r, kStone.r) << "each piece's own material is tinted, not the shared one";
    // Four falls remain at 0.1 s each, so 30 frames, 0.6 s, are enough for all of them.
    Step(30);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Fell(i)) << "piece " << i << " falls in turn";
    EXPECT_EQ(Tinted(4), false) << "the first to fall was never next in line";
    // A tinted piece keeps its colour after it falls, so the last one still shows the tint
    // whenever the count is above 0.
    EXPECT_EQ(Tinted(0), c.count > 0);
    EXPECT_TRUE(Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, WarningTint,
                         ::testing::Values(TintCase{"None", 0, {}}, TintCase{"Two", 2, {2, 3}},
                                           TintCase{"MoreThanAreLeft", 10, {0, 1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shatter, AFallenPieceIsSwitchedOff50SecondsOfRealTimeLaterWhateverTheTimeScale) {
    AddRow(2);
    Saved({0, 1});
    // Such a long interval keeps piece 0 in place for the whole test, so it can show that only
    // fallen pieces are switched off.
    level->_everyDownTime = 1000;
    // At a quarter of normal speed, 50 s of game time would take 200 s of real time. The loop
    // gives up after 60, so a delay counted in game time would fail.
    runner.time.timeScale = 0.25f;
    Step();
    ASSERT_TRUE(Fell(1));
    const double fellAt = runner.time.realTime;
    while (pieces[1]->activeFlag() && runner.time.realTime < fellAt + 60)
        Step();
    // The switch-off happens on a frame boundary, so the tolerance is one and a half frames, 0.03
    // s.
    EXPECT_NEAR(runner.time.realTime - fellAt, 50.0, 1.5 * kDt);
    EXPECT_TRUE(pieces[0]->activeFlag()) << "not fallen, not switched off";
}

// Each case damages saved lists that were sound and says which piece the error must name. The
// damage is a plain function pointer, so the lambdas cannot capture and work on the arguments they
// are given.
struct BrokenListCase {
    const char* name;
    /// Spoils the saved lists of pieces 0 to 3 (all saved nearest first in piece order).
    void (*spoil)(Shatter& world, std::vector<Ref<SceneObject>>& pieces, LevelDestroed& level);
    const char* named; ///< In the error line.
    int staysInPlace;  ///< The piece that must not fall, or -1.
};

// Lets the test framework print a case by its name; without it, failure output would show the raw
// bytes of the struct.
void PrintTo(const BrokenListCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenLists : public Shatter, public ::testing::WithParamInterface<BrokenListCase> {};

TEST_P(BrokenLists, OneErrorNamesThePieceWhichStaysAndTheRestStillFalls) {
    const BrokenListCase& c = GetParam();
    AddRow(4);
    // This piece serves as the stranger for one of the cases. Saved puts it into _rbs along with
    // the rest, and the pop_back takes it out again.
    AddPiece({9, -0.5f, 0}); // piece 4, under the ground but in neither list
    Saved({0, 1, 2, 3});
    level->_rbs.pop_back(); // _rbs: pieces 0 to 3
    level->_everyDownTime = 0.05f;
    // The lists are damaged before the first step, because the level begins to use them at
    // start-up.
    c.spoil(*this, pieces, *level);
    Step(40);
    const auto errors = Errors();
    // The message is built only when the count is not 1. If it is not empty then, there are at
    // least two errors, so errors[1] exists.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[1]);
    EXPECT_NE(errors[0].find("LevelDestroed on 'Level'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.named), std::string::npos) << errors[0];
    for (int i = 0; i < 4; ++i) {
        if (!pieces[static_cast<std::size_t>(i)].Get()) continue; // the one destroyed
        // Where staysInPlace is -1 no index matches it, so all four pieces must fall despite the
        // error.
        EXPECT_EQ(Fell(i), i != c.staysInPlace) << "piece " << i;
    }
    // In no case may the outsider fall, not even when it has been added to rigidbodies.
    EXPECT_FALSE(Fell(4));
}

INSTANTIATE_TEST_SUITE_P(
    SavedLists, BrokenLists,
    ::testing::Values(
        BrokenListCase{
            "RigidbodiesShorter",
            [](Shatter&, auto&, LevelDestroed& l) { l.rigidbodies.erase(l.rigidbodies.begin() + 2); },
            "'Ground/Piece 2' of _rbs is missing", 2},
        BrokenListCase{"RigidbodiesLongerByATwin",
                       [](Shatter&, auto&, LevelDestroed& l) { l.rigidbodies.push_back(l.rigidbodies[1]); },
                       "'Ground/Piece 1' stands twice", -1},
        BrokenListCase{"RigidbodiesLongerByAStranger",
                       [](Shatter&, auto& p, LevelDestroed& l) {
                           l.rigidbodies.emplace_back(p[4]->template Get<Body>());
                       },
                       "'Ground/Piece 4' in rigidbodies is not one of _rbs", -1},
        BrokenListCase{"AnEntryThatIsGone", [](Shatter&, auto& p, LevelDestroed&) { DestroyNow(p[1].Get()); },
                       "rigidbodies[1] is gone", 1},
        BrokenListCase{
            "APieceWithoutItsRenderer",
            [](Shatter&, auto& p, LevelDestroed&) { DestroyNow(p[3]->template Get<MeshRenderer>()); },
            "'Ground/Piece 3' carries no MeshRenderer", 3},
        BrokenListCase{
            "APieceWithoutItsCollider",
            [](Shatter&, auto& p, LevelDestroed&) { DestroyNow(p[0]->template Get<MeshCollider>()); },
            "'Ground/Piece 0' carries no MeshCollider", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Delayed switch-offs -------------------------------------------------------------------

TEST_F(Shatter, SwitchOffsWaitInRealTimeAndLeaveAloneWhatIsGoneOrNoLongerPlayed) {
    AddRow(3);
    DemoExtension::Enabled(pieces[0]->transform(), 1);
    DemoExtension::Enabled(pieces[1]->transform(), 1);
    DemoExtension::EnabledObject(*PieceBody(2), 1);
    DestroyNow(pieces[1].Get());
    runner.time.timeScale = 0;
    Step(45); // 0.9 s
    EXPECT_TRUE(pieces[0]->activeFlag());
    Step(10);
    EXPECT_FALSE(pieces[0]->activeFlag()) << "one second of real time, game time stopped";
    EXPECT_FALSE(pieces[2]->activeFlag());
    EXPECT_TRUE(Errors().empty()) << "the destroyed one is left alone";

    pieces[2]->SetActive(true);
    DemoExtension::EnabledObject(*PieceBody(2), 1);
    runner.EndPlay(); // the window closed before the delay ended
    Step(60);
    EXPECT_TRUE(pieces[2]->activeFlag());
}

} // namespace
} // namespace sc::test
