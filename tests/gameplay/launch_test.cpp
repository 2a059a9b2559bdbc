// The launch controller under scripted pointer input: the press point on the ground, the
// strength and its cap, the aim (fire point, dots, holder), the shooter's inputs, and the
// throw on release.
#include "GameplayWorld.hpp"

#include "platform/core/Random.hpp"

#include <cmath>

namespace sc::test {
namespace {

// The last step in SetUp means that tests on this fixture begin with one frame already run.
// TrailMarks leaves that step to its tests, since it still changes settings after the rig is
// built.
class Launch : public GameplayWorld {
protected:
    void SetUp() override {
        BuildPlayer({0, 0.5f, 0});
        BuildRig();
        Step();
    }
    Vec3 Forward(const Transform& t) const { return t.forward(); }
};

// A 1.5 unit drag is expected to give 15, so the strength grows by 10 per unit until the cap
// replaces the proportional value. A negative coefficient would give -15 and must stop at 0.
struct DragCase {
    const char* name;
    float valuePool;
    float length;    // drag length on the ground
    float forcePool; // expected
};

class LaunchDrag : public Launch, public ::testing::WithParamInterface<DragCase> {};

TEST_P(LaunchDrag, SetsStrengthAimAndDots) {
    const DragCase& k = GetParam();
    Set(*movements, "valuePool", k.valuePool);
    Set(*movements, "OffsetRotCanv", Vec3{0, 0.5f, 0});
    pivot->SetLocalScale({1.3f, 1.3f, 1.3f});
    const Vec3 press{1, 0, 2};
    const Vec3 dir{-0.6f, 0, -0.8f}; // the way the pointer is dragged
    const Vec3 touch = press + dir * k.length;

    PressAt(press);
    EXPECT_TRUE(indicator->activeFlag());
    ExpectNear(movements->PressPoint(), press, 1e-4f);
    DragTo(touch);

    EXPECT_TRUE(movements->selected);
    EXPECT_NEAR(movements->forcePool, k.forcePool, 1e-3f);
    // The shooter previews the throw itself: _force per unit of strength, as a continuous force.
    EXPECT_NEAR(shooter->forcePool, kForce * k.forcePool, 1e-3f);
    EXPECT_EQ(shooter->force.Mode(), ForceMode::Force);
    EXPECT_EQ(movements->scaleLine, kForce);
    ExpectNear(projectileTemplate->transform().localScale(), {1.3f, 1.3f, 1.3f});
    // The launch points away from the drag.
    ExpectNear(Forward(*firePoint), -dir, 1e-4f);
    ExpectNear(Forward(*shooter->transform().parent()), -dir, 1e-4f);
    // The rig looks from a point beside the body at the touch point; the holder the same way
    // plus its offset.
    const Vec3 r = body->transform().position();
    const Vec3 look = (touch - Vec3{r.x + 1, r.y + 1, r.z - 1}).Normalized();
    ExpectNear(Forward(movements->transform()), look, 1e-4f);
    ExpectNear(Forward(*holder), (look + Vec3{0, 0.5f, 0}).Normalized(), 1e-4f);
    // The dots follow the raw drag from the cube's edge along it (so that a short drag shows
    // them too), the last one a whole drag beyond the first place.
    const Vec3 cube = body->Get<BoxCollider>()->bounds().Size();
    const float edge = 0.5f * (std::fabs(dir.x) * cube.x + std::fabs(dir.z) * cube.z);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        SCOPED_TRACE(i);
        const float along = edge + k.length * static_cast<float>(i + 1) / static_cast<float>(dots.size());
        ExpectNear(dots[i]->position(), center->position() + dir * along, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchDrag,
                         ::testing::Values(DragCase{"Proportional", kValuePool, 1.5f, 15.0f},
                                           DragCase{"CappedAtMaximum", kValuePool, 5.0f, kMaxForcePool},
                                           DragCase{"NegativeCoefficient", -kValuePool, 1.5f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Launch, CentrePointSitsAtTheColliderCentre) {
    ExpectNear(center->position(), {0, 0.5f, 0});
}

TEST_F(Launch, PressFrameHasNoDragYet) {
    for (Transform* d : dots)
        d->SetPosition({9, 9, 9});
    firePoint->SetEuler({0, 45, 0});
    PressAt({2, 0, 3});
    EXPECT_EQ(movements->forcePool, 0.0f);
    for (Transform* d : dots)
        ExpectNear(d->position(), center->position());
    EXPECT_EQ(firePoint->rotation(), Quat::Identity());
}

TEST_F(Launch, ReleaseAppliesTheForceOnceAndDismantlesTheAim) {
    Set(*player, "multiplCount", 2);
    player->SetEnabled(false);
    line->SetPointCount(3);
    dots[1]->sceneObject().SetActive(false);
    const float spinStart = spinner->euler().y;

    PressAt({0, 0, -1});
    DragTo({0, 0, -2}); // one unit towards the bottom of the screen: a throw up the screen
    ReleaseAt({0, 0, -2});
    EXPECT_EQ(body->velocity(), Vec3{}) << "a continuous force acts during the next step";
    EXPECT_FALSE(indicator->activeFlag());
    EXPECT_TRUE(player->enabled());
    EXPECT_EQ(player->MultiplierCount(), 0);
    EXPECT_TRUE(playerEffect->isPlaying());
    EXPECT_EQ(line->pointCount(), 0);
    EXPECT_NEAR(movements->forcePool, 10.0f, 1e-3f) << "keeps the last held value";

    Step();
    // _force × forcePool along the fire point for one step: the push the shooter previewed.
    ExpectNear(body->velocity(), {0, 0, kForce * 10.0f * kDt}, 1e-4f);
    EXPECT_NEAR(body->velocity().Length(), shooter->forcePool * kDt / body->mass(), 1e-4f);
    Step(10);
    ExpectNear(body->velocity(), {0, 0, 2}, 1e-4f);

    Step(25); // the dots are pulled back over 0.5 s
    for (Transform* d : dots) {
        EXPECT_TRUE(d->sceneObject().activeFlag());
        ExpectNear(d->localPosition(), center->localPosition());
    }
    Step(15); // the decoration turns by 100 degrees one way or the other within 1 s
    const float turned = std::fabs(mathf::ShortestTurn(spinStart, spinner->euler().y));
    EXPECT_NEAR(turned, 100.0f, 1e-2f);
}

TEST_F(Launch, ATapThrowsNothingButStillEndsTheThrow) {
    Set(*player, "multiplCount", 3);
    PressAt({1, 0, 1});
    ReleaseAt({1, 0, 1});
    EXPECT_EQ(player->MultiplierCount(), 0);
    EXPECT_TRUE(playerEffect->isPlaying());
    Step(60);
    EXPECT_EQ(body->velocity(), Vec3{});
    EXPECT_NEAR(std::fabs(mathf::ShortestTurn(0, spinner->euler().y)), 100.0f, 1e-2f);
}

// After a throw, a tap (press and release in one frame, or a press held where it was made,
// whatever the camera does meanwhile) throws nothing: never the last throw again.
TEST_F(Launch, ATapAfterAThrowThrowsNothingAgain) {
    PressAt({0, 0, -1});
    DragTo({0, 0, -2});
    ReleaseAt({0, 0, -2});
    Step(5);
    body->SetVelocity({});
    Pointer(InputEvent::Type::PointerPress, {1, 0, 1});
    Pointer(InputEvent::Type::PointerRelease, {1, 0, 1});
    Step(); // both in one frame: no held frame measured any drag
    Step(2);
    EXPECT_EQ(body->velocity(), Vec3{}) << "pressed and released in one frame";
    EXPECT_EQ(movements->forcePool, 0.0f);

    PressAt({1, 0, 1});
    camera->transform().SetPosition(camera->transform().position() + Vec3{0, 0, 1.5f});
    Step(3); // the ground moves under the still pointer
    EXPECT_EQ(movements->forcePool, 0.0f) << "no drag, however the view moved";
    ReleaseAt({1, 0, 1});
    Step(2);
    EXPECT_EQ(body->velocity(), Vec3{}) << "held without a drag";
}

// The shooter previews along its own forward axis: one turned away from the fire point would
// show another throw, and the press says so, naming the controller and the shooter.
TEST_F(Launch, AShooterThatDoesNotFaceAlongTheFirePointIsRefused) {
    shooter->transform().SetLocalEuler({0, 30, 0});
    PressAt({0, 0, -1});
    EXPECT_TRUE(runner.log.Contains("does not face along firePoint")) << "refused at the press";
    bool named = false;
    for (const auto& l : runner.log.lines)
        named = named || (l.error && l.text.find("Movements") != std::string::npos &&
                          l.text.find("Shooter") != std::string::npos);
    EXPECT_TRUE(named);
    ReleaseAt({0, 0, -1});
}

TEST_F(Launch, TouchPointOnTheGroundPlane) {
    struct Case {
        const char* name;
        Vec3 cameraPosition, cameraEuler;
    };
    for (const Case& k : {Case{"parallel to the ground", {0, 2, -10}, {0, 0, 0}},
                          Case{"pointing away from the ground", {0, 5, 0}, {-90, 0, 0}}}) {
        SCOPED_TRACE(k.name);
        camera->transform().SetPosition(k.cameraPosition);
        camera->transform().SetEuler(k.cameraEuler);
        runner.input.Push(InputEvent{InputEvent::Type::PointerMove, {700, 1100}, 0, 0});
        Step();
        const Ray ray = camera->ScreenRay(Vec2{700, 1100});
        const Vec3 p = movements->TouchPos();
        if (ray.direction.y == 0) {
            EXPECT_EQ(p, ray.origin);
        } else {
            EXPECT_NEAR(p.y, 0.0f, 1e-4f);
            EXPECT_LT(Vec3::Dot(p - ray.origin, ray.direction), 0.0f) << "behind the camera";
        }
    }
}

TEST_F(Launch, NoDotsPlacesNothing) {
    Set(*movements, "dots", Objects{});
    PressAt({0, 0, 0});
    DragTo({0, 0, -1});
    ReleaseAt({0, 0, -1});
    // The force acts in the step after the release, so the velocity can be checked only after this
    // one.
    Step();
    EXPECT_EQ(ErrorCount(), 0);
    EXPECT_GT(body->velocity().z, 0.0f);
}

class TrailMarks : public GameplayWorld {
protected:
    void SetUp() override {
        BuildPlayer({0, 0.5f, 0});
        BuildRig();
        Set(*movements, "distSpawnTrail", 1.0f);
        markTemplate->Get<SpriteRenderer>()->SetColor({1, 1, 1, 1});
    }
    std::vector<SceneObject*> Marks() const {
        std::vector<SceneObject*> out;
        for (SceneObject* g : Scenes::Active().RootObjects())
            if (g->name() == "Mark(Clone)") out.push_back(g);
        return out;
    }
};

TEST_F(TrailMarks, OneMarkPerStretchTintedWithTheCubeColourFadingOut) {
    Random::Seed(7);
    Step();
    EXPECT_TRUE(Marks().empty()) << "0.5 from the origin";

    playerObject->transform().SetPosition({0, 0.5f, 2});
    Step();
    auto marks = Marks();
    ASSERT_EQ(marks.size(), 1u);
    ExpectNear(marks[0]->transform().position(), {0, 0.5f, 2});
    const Vec3 e = marks[0]->transform().localEuler();
    EXPECT_NEAR(e.x, 90.0f, 1e-3f);
    EXPECT_NEAR(e.z, std::round(e.z), 1e-2f);
    EXPECT_LT(e.z, 180.0f);

    playerObject->transform().SetPosition({0, 0.5f, 2.5f});
    Step();
    EXPECT_EQ(Marks().size(), 1u);
    playerObject->transform().SetPosition({0, 0.5f, 3}); // exactly the minimum distance
    Step();
    EXPECT_EQ(Marks().size(), 2u);

    Step(200);
    ExpectColor(marks[0]->Get<SpriteRenderer>()->color(),
                {kPlayerStart.r, kPlayerStart.g, kPlayerStart.b, 0});
    EXPECT_FALSE(marks[0]->IsDestroyed()) << "marks are never removed";
}

TEST_F(TrailMarks, ATemplateWithoutASpriteIsAClearError) {
    markTemplate->Get<SpriteRenderer>()->SetEnabled(false);
    DestroyNow(markTemplate->Get<SpriteRenderer>());
    playerObject->transform().SetPosition({0, 0.5f, 2});
    Step();
    EXPECT_TRUE(HasError("the trail mark 'Mark(Clone)' carries no SpriteRenderer"));
}

} // namespace
} // namespace sc::test
