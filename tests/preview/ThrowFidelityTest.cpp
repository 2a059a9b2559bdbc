// Throws as a player makes them, in every level, at 30, 60 and 120 frames a second on fixed
// steps of 20 and 50 ms: the cube follows the last preview the player saw within 0.05 units at
// every one of the first 40 steps after the release, and does what the preview showed (the same
// absorptions, first hit from the side, fall and stop). The table holds the throws that the
// game's rules bend: into a cube of another number (it turns solid and the cube bounces off),
// through cubes of the cube's own number (absorbed: the cube grows, rises and opens the next
// gate, in chains), over a field's edge and along one (the falling rule), into loose boxes,
// again while the cube still slides (also released in a frame that runs no physics step),
// released in the frame right after the aim moved, into patrollers, and with a tap during the
// flight (which throws nothing). The 2D demo's shots, into obstacles and into what an earlier
// shot set moving, follow theirs alike.
#include "FidelityRun.hpp"

namespace sc::test {
namespace {

struct ThrowParam {
    ThrowCase c;
    Clock clock;
};

void PrintTo(const ThrowParam& p, std::ostream* os) {
    *os << p.c.name << " at " << p.clock.name;
}

class ThrowFidelity : public ::testing::TestWithParam<ThrowParam> {};

TEST_P(ThrowFidelity, TheCubeFollowsItsLastPreview) {
    const ThrowCase& c = GetParam().c;
    ThrowPlay play;
    const ThrowPlay::Result p = play.Play(c, GetParam().clock);
    ASSERT_TRUE(p.played) << p.failure;
    const Flight& game = p.game;
    const Flight& preview = p.preview;
    const Comparison r = Compare(game, preview);
    std::printf(
        "[fidelity] %-44s %-18s worst %.6f at step %d of %d (absorbs %d, hit %d, falls %d, ends %d)%s%s\n",
        c.name, GetParam().clock.name, static_cast<double>(r.worst), r.worstStep, r.compared, game.absorbed,
        game.firstHit, game.firstFall, game.ended, r.outcome.empty() ? "" : ": ", r.outcome.c_str());
    RecordProperty("largest_distance", std::to_string(r.worst));
    EXPECT_LE(r.worst, 0.05f) << "at step " << r.worstStep;
    EXPECT_EQ(r.outcome, "");
    if (game.ended >= 0) {
        EXPECT_EQ(game.at.size(), preview.at.size()) << "the flight ends where the preview does";
    }
    EXPECT_GE(r.compared, std::min<int>(40, static_cast<int>(game.at.size())));
    EXPECT_TRUE(p.errors.empty()) << p.errors.front();
}

// Positions are relative to the cube's place; the cube starts at (0, z 0) in every level but
// level 4, where it starts at (-2.4, -1.5).
const ThrowCase kThrows[] = {
    {"Level1_InTheOpen", "level_01.json", {}, {{0, 0, -1}, {-0.8f, 0, -0.9f}}},
    {"Level1_AbsorbsCube1", "level_01.json", {}, {{0, 0, -1}, {0.8f, 0, 1.8f}}},
    {"Level1_AbsorbsCube1ThroughGate2", "level_01.json", {}, {{0, 0, -1}, {0.9f, 0, 2.6f}}},
    {"Level1_OffClosedGate2", "level_01.json", {}, {{0, 0, -1}, {-0.3f, 0, 3.0f}}},
    {"Level1_ReleasedRightAfterTheAimMoved", "level_01.json", {}, {{0, 0, -1}, {0.8f, 0, 1.8f}, 0}},
    // A chain: cube 1, then cube 2 placed beyond the gate that cube 1 opens, in one throw.
    {"Level1_AbsorbsCube1ThenCube2",
     "level_01.json",
     {},
     {{0, 0, -1}, {0.9f, 0, 2.6f}},
     {{"Cube 2", 3.0f, 7.2f}}},
    // Into a loose box: the preview's copy of it, with its own history of contacts, is knocked
    // as the game's box is.
    {"Level1_IntoALooseBox",
     "level_01.json",
     {},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}},
     {},
     {{-1.2f, 0.25f, -1.4f}}},
    // Loose boxes that rested until asleep: their copies take the game's boxes' contacts from
    // the long rest, and they wake as the game's do, when the throw touches them.
    {"Level1_IntoTwoRestingLooseBoxes",
     "level_01.json",
     {},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}},
     {},
     {{-1.2f, 0.25f, -1.4f}, {-1.6f, 0.25f, -1.8f}},
     4.0f},
    {"Level1_IntoABoxRestingOnAnother",
     "level_01.json",
     {},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}},
     {},
     {{-1.2f, 0.25f, -1.4f}, {-1.2f, 0.75f, -1.4f}},
     4.0f},
    // Thrown again at the boxes the last throw knocked, while they still roll.
    {"Level1_AgainWhileAKnockedBoxStillRolls",
     "level_01.json",
     {{{0, 0, -1}, {-1.4f, 0, -1.6f}, 0.04f, 0.24f}},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}, 0.02f},
     {},
     {{-1.2f, 0.25f, -1.4f}, {-1.6f, 0.25f, -1.8f}},
     4.0f},
    {"Level1_AgainWhileSliding",
     "level_01.json",
     {{{0, 0, -1}, {-1.2f, 0, 0.2f}, 0.04f, 0.08f}},
     {{0, 0, -1}, {0.6f, 0, 1.8f}, 0.02f}},
    // Released in a frame that runs no physics step (at 30 frames on 20 ms steps every frame
    // runs one, and the release comes in the next frame).
    {"Level1_AgainWhileSlidingInAFrameWithoutAStep",
     "level_01.json",
     {{{0, 0, -1}, {-1.2f, 0, 0.2f}, 0.04f, 0.08f}},
     {{0, 0, -1}, {0.6f, 0, 1.8f}, 0.02f},
     {},
     {},
     0.6f,
     {},
     true},
    {"Level1_InTheOpenInAFrameWithoutAStep",
     "level_01.json",
     {},
     {{0, 0, -1}, {-0.8f, 0, 0.9f}},
     {},
     {},
     0.6f,
     {},
     true},
    // A tap while the cube flies, in one frame or held without a drag: it throws nothing, and the
    // cube goes on as the preview of the throw showed.
    {"Level1_TapInOneFrameDuringTheFlight",
     "level_01.json",
     {},
     {{0, 0, -1}, {-0.8f, 0, 1.2f}},
     {},
     {},
     0.6f,
     {},
     false,
     {0.1f, 0}},
    {"Level1_PressHeldWithoutADragDuringTheFlight",
     "level_01.json",
     {},
     {{0, 0, -1}, {0.8f, 0, 1.0f}},
     {},
     {},
     0.6f,
     {},
     false,
     {0.1f, 0.1f}},
    {"Level2_OffCube2", "level_02.json", {}, {{0, 0, -1}, {1.3f, 0, 3.0f}}},
    {"Level2_AbsorbsCube1ThenOffGate3", "level_02.json", {}, {{0, 0, -1}, {-1.2f, 0, 2.6f}}},
    // Over the field's right edge and off it, the ground test's ray passing just beyond the
    // ground's side: the game's world and the preview's must both see no ground there.
    {"Level2_OffTheRightEdge",
     "level_02.json",
     {},
     {{-0.406f, 0, -1.452f}, {2.792f, 0, 2.228f}, 0.059f},
     {},
     {},
     1.46f,
     Vec2{1.781f, 4.909f},
     true},
    {"Level3_OverTheEdge", "level_03.json", {}, {{0, 0, -1}, {-0.2f, 0, 3.5f}}},
    {"Level3_AbsorbsCube1NearTheEdge", "level_03.json", {}, {{0, 0, -1}, {-0.9f, 0, 2.4f}}},
    {"Level3_AbsorbsCube1", "level_03.json", {}, {{0, 0, -1}, {-1.6f, 0, 1.8f}}},
    {"Level3_OffCube2", "level_03.json", {}, {{0, 0, -1}, {2.0f, 0, 2.8f}}},
    // Standing half a unit from the gap's edge, thrown along it, then over it.
    {"Level3_AlongTheEdge",
     "level_03.json",
     {},
     {{0, 0, -1}, {-1.6f, 0, 0.1f}},
     {},
     {},
     0.6f,
     Vec2{0.5f, 4.3f}},
    {"Level3_OffTheBridgeSideways",
     "level_03.json",
     {},
     {{0, 0, -1}, {-1.8f, 0, 0.2f}},
     {},
     {},
     0.6f,
     Vec2{2.0f, 7.0f}},
    {"Level4_UpTheLane", "level_04.json", {}, {{0, 0, -1}, {0, 0, 3.0f}}},
    {"Level5_OffCube2", "level_05.json", {}, {{0, 0, -1}, {-2.0f, 0, 3.0f}}},
    {"Level5_AbsorbsCube1", "level_05.json", {}, {{0, 0, -1}, {1.8f, 0, 1.8f}}},
    {"Level5_OverTheEdge", "level_05.json", {}, {{0, 0, -1}, {0.5f, 0, 3.5f}}},
    {"Level5_AlongTheEdge",
     "level_05.json",
     {},
     {{0, 0, -1}, {1.8f, 0, 0.1f}},
     {},
     {},
     0.6f,
     Vec2{-0.5f, 5.4f}},
    // Into the enemy that patrols the far field, and past it.
    {"Level5_IntoThePatrollingEnemy",
     "level_05.json",
     {},
     {{0, 0, -1}, {0, 0, 1.4f}},
     {},
     {},
     0.6f,
     Vec2{-1.2f, 11.6f}},
    {"Level5_PastThePatrollingEnemy",
     "level_05.json",
     {},
     {{0, 0, -1}, {-0.6f, 0, 1.6f}},
     {},
     {},
     1.6f,
     Vec2{0.2f, 11.6f}},
    // Aimed at length while the cube rests asleep and the enemy walks on: the preview is
    // refreshed as the enemy moves, whenever the release comes.
    {"Level5_IntoThePatrollingEnemyAimedAtLength",
     "level_05.json",
     {},
     {{0, 0, -1}, {0, 0, 1.4f}, 0.433f},
     {},
     {},
     2.9f,
     Vec2{-1.2f, 11.6f}},
    // Over the pieces of a ground that breaks away, seams and all.
    {"Level13_AbsorbsCube1", "level_13.json", {}, {{0, 0, -1}, {1.8f, 0, 1.8f}}},
    {"Level13_OverTheEdge", "level_13.json", {}, {{0, 0, -1}, {0.5f, 0, 3.5f}}},
    // Back onto the ground that breaks away behind the cube: pieces let go during the flight
    // fall in the preview at the steps the game lets them go.
    {"Level13_BackOntoGroundThatBreaksAway",
     "level_13.json",
     {},
     {{0, 0, 1}, {0.45f, 0, -1.4f}},
     {},
     {},
     3.5f,
     Vec2{1.5f, 0}},
    // Into cube 8, solid, on its patrol.
    {"Level13_IntoThePatrollingCube8",
     "level_13.json",
     {},
     {{0, 0, -1}, {0, 0, 1.6f}},
     {},
     {},
     0.6f,
     Vec2{2.2f, 8.4f}},
    {"Level13_IntoThePatrollingCube8AimedAtLength",
     "level_13.json",
     {},
     {{0, 0, -1}, {0, 0, 1.6f}, 0.367f},
     {},
     {},
     2.5f,
     Vec2{2.2f, 8.4f}},
};

std::vector<ThrowParam> AtEveryClock() {
    std::vector<ThrowParam> out;
    for (const Clock& clock : kClocks)
        for (const ThrowCase& c : kThrows)
            out.push_back({c, clock});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, ThrowFidelity, ::testing::ValuesIn(AtEveryClock()), [](const auto& info) {
    return std::string(info.param.c.name) + "_" + info.param.clock.name;
});

// --- The 2D demo ------------------------------------------------------------------------------

struct ShotParam {
    Shot2D c;
    Clock clock;
};

void PrintTo(const ShotParam& p, std::ostream* os) {
    *os << p.c.name << " at " << p.clock.name;
}

class ShotFidelity2D : public ::testing::TestWithParam<ShotParam> {};

// The shot fired in the frame right after the pointer moved follows the path shown, also into
// what an earlier shot set moving.
TEST_P(ShotFidelity2D, TheShotFollowsItsLastPreview) {
    const Shot2D& c = GetParam().c;
    ShotPlay play;
    const ShotPlay::Result p = play.Play(c, GetParam().clock);
    ASSERT_TRUE(p.played) << p.failure;
    const Comparison r = Compare(p.game, p.preview);
    std::printf("[fidelity] %-44s %-18s worst %.6f at step %d of %d (hit %d, first %s)%s%s\n", c.name,
                GetParam().clock.name, static_cast<double>(r.worst), r.worstStep, r.compared, p.game.firstHit,
                p.game.met.empty() ? "nothing" : p.game.met.front().c_str(), r.outcome.empty() ? "" : ": ",
                r.outcome.c_str());
    RecordProperty("largest_distance", std::to_string(r.worst));
    EXPECT_LE(r.worst, 0.05f) << "at step " << r.worstStep;
    EXPECT_EQ(r.outcome, "");
    EXPECT_EQ(r.compared, 40);
    EXPECT_TRUE(p.errors.empty()) << p.errors.front();
}

const Shot2D kShots[] = {
    {"Demo2D_ReleasedRightAfterTheAimMoved", {2, 4}, {-4.2f, 0}},
    {"Demo2D_IntoACrateRightAfterTheAimMoved", {2, 4}, {}, "Crate A"},
    {"Demo2D_IntoTheBoulderRightAfterTheAimMoved", {-3, 3}, {}, "Boulder"},
    // The second shot meets the first, still in flight or rolling (the first is mirrored while
    // it moves), released at once or after holding the aim still while the first rolls on.
    {"Demo2D_IntoTheFirstShotStillMoving", {0.37f, 1.52f}, {2.17f, -4.26f}, nullptr, 0.41f, {1.03f, -5.68f}},
    {"Demo2D_IntoTheFirstShotOnTheFloor", {-3.29f, 3.07f}, {2.38f, -5.08f}, nullptr, 0.6f, {3.55f, -3.66f}},
    {"Demo2D_IntoTheFirstShotAimedAtLength",
     {0.37f, 1.52f},
     {2.17f, -4.26f},
     nullptr,
     0.2f,
     {1.03f, -5.68f},
     0.2f},
    // Into the crates the first shot knocked and that still move.
    {"Demo2D_IntoACrateTheFirstShotKnocked", {2, 4}, {}, "Crate A", 0.4f, {1.2f, 1.65f}},
};

std::vector<ShotParam> ShotsAtEveryClock() {
    std::vector<ShotParam> out;
    for (const Clock& clock : kClocks)
        for (const Shot2D& c : kShots)
            out.push_back({c, clock});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Demo, ShotFidelity2D, ::testing::ValuesIn(ShotsAtEveryClock()),
                         [](const auto& info) {
                             return std::string(info.param.c.name) + "_" + info.param.clock.name;
                         });

} // namespace
} // namespace sc::test
