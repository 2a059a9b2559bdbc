// Trail marks behind a moving object and free-hand strokes drawn with the pointer.
#include "GameplayWorld.hpp"

#include "Scripts/Trail.hpp"
#include "lines/LineDraw.hpp"

#include <set>

namespace sc::test {
namespace {

// A mover carrying a Trail, wired to a mark template and to a numbered cube. The tests place the
// mover by hand, so its distances are exact and no physics takes part.
class TrailWorld : public GameplayWorld {
protected:
    void SetUp() override {
        numbered = AddCube(3, {0, 0, 20});
        mark = MakeTemplate("Mark");
        mark->Add<SpriteRenderer>();
        mover = &SceneObject::Create("Mover");
        trail = &mover->Add<Trail>();
        Set(*trail, "distSpawnTrail", 5.0f);
        Set(*trail, "prefab", mark.get());
        Set(*trail, "cube", numbered.cube);
    }
    // Marks are told apart as root objects with a SpriteRenderer. Switched-off ones count too,
    // which lets the time test check that no second mark appeared after the first went out.
    std::vector<SceneObject*> Marks() const {
        std::vector<SceneObject*> out;
        for (SceneObject* r : Scenes::Active().RootObjects())
            if (r != mover && r->Get<SpriteRenderer>()) out.push_back(r);
        return out;
    }
    // The move is a single jump followed by one frame, so the trail sees only the end position and
    // not the way there.
    void MoveTo(Vec3 p) {
        mover->transform().SetPosition(p);
        Step();
    }

    NumberedCube numbered;
    std::shared_ptr<SceneObject> mark;
    SceneObject* mover = nullptr;
    Trail* trail = nullptr;
};

TEST_F(TrailWorld, AMarkWhenTheObjectHasComeExactlyTheDistanceAndNoneShortOfIt) {
    // The square root of 3² + 4² is 5, exactly the spawn distance.
    MoveTo({3, 4, 0}); // 5 from the origin, where the first mark is reckoned from
    ASSERT_EQ(Marks().size(), 1u);
    // 4.99 from the last mark, just short. The next move adds only 0.01, so a mark there shows
    // that distance counts from the last mark and not from the last frame's position.
    MoveTo({3, 4, 4.99f});
    EXPECT_EQ(Marks().size(), 1u);
    MoveTo({3, 4, 5});
    ASSERT_EQ(Marks().size(), 2u);

    SceneObject& m = *Marks().back();
    ExpectNear(m.transform().position(), {3, 4, 5});
    const Vec3 e = m.transform().localEuler();
    EXPECT_NEAR(e.x, 90, 1e-3f);
    EXPECT_NEAR(e.z, std::round(e.z), 1e-3f) << "a whole number of degrees";
    // With whole degrees, the largest angle this lets through is 179.
    EXPECT_LT(e.z, 180 - 0.5f);
    const Rgba c = m.Get<SpriteRenderer>()->color();
    const Rgba cube = numbered.mesh->MaterialColor(); // alpha 0.5: the mark starts opaque
    EXPECT_FLOAT_EQ(c.r, cube.r);
    EXPECT_FLOAT_EQ(c.g, cube.g);
    EXPECT_FLOAT_EQ(c.b, cube.b);
    EXPECT_GT(c.a, 0.99f);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(TrailWorld, AMarkIsSwitchedOffAfterTenSecondsOfRealTimeBeforeItsFadeEndsWhateverTheTimeScale) {
    MoveTo({5, 0, 0});
    ASSERT_EQ(Marks().size(), 1u);
    // The pointer stays usable to the end because the mark is switched off, not destroyed.
    SceneObject* m = Marks().front();
    const SpriteRenderer* sprite = m->Get<SpriteRenderer>();
    runner.time.timeScale = 0.5f;
    Step(490); // 9.8 s of real time after the mark, 4.9 s of game time
    EXPECT_TRUE(m->activeFlag());
    // Read before the switch-off. An even fade to nothing over 12 s would stand near 0.59 after
    // 4.9 s but near 0.18 after 9.8 s, so the two bounds below tell game time from real time.
    const float fading = sprite->color().a;
    EXPECT_LT(fading, 0.99f) << "it fades in game time";
    Step(20);
    EXPECT_FALSE(m->activeFlag());
    EXPECT_GT(fading, 0.2f) << "switched off well before the 12 s fade is through";
    EXPECT_EQ(Marks().size(), 1u) << "the mover stood still: no second mark";
}

class StrokeWorld : public GameplayWorld {
protected:
    void SetUp() override {
        auto& cameraObject = SceneObject::Create("Camera");
        cameraObject.transform().SetPosition({0, 1, -10});
        camera = &cameraObject.Add<Camera>();
        camera->SetPrimary(true);
        strokeMaterial = Material::Create("stroke");
        strokeMaterial->SetShader(Material::kDashedStroke);
        // A second user of the same material, there to show that a stroke's look does not detach
        // other renderers from it.
        other = &SceneObject::Create("Board").Add<MeshRenderer>();
        other->SetSharedMaterial(strokeMaterial);
        stroke = MakeTemplate("Stroke");
        stroke->Add<LineRenderer>().SetSharedMaterial(strokeMaterial);
        drawer = &SceneObject::Create("Drawer").Add<LineDraw>();
        Set(*drawer, "drawingPrefab", stroke.get());
        Set(*drawer, "material", strokeMaterial.get());
    }
    // The press frame has already run on return, and the pointer stays held until Release.
    void Press(Vec2 px) {
        runner.input.Push({InputEvent::Type::PointerPress, px, 0, 0});
        Step();
    }
    // The release comes at pixel (0, 0), far from the stroke. A point added in that frame would
    // show in the count.
    void Release() {
        runner.input.Push({InputEvent::Type::PointerRelease, {}, 0, 0});
        Step();
    }
    std::vector<LineRenderer*> Strokes() const {
        std::vector<LineRenderer*> out;
        for (SceneObject* r : Scenes::Active().RootObjects())
            if (auto* l = r->Get<LineRenderer>()) out.push_back(l);
        return out;
    }

    Camera* camera = nullptr;
    std::shared_ptr<Material> strokeMaterial;
    MeshRenderer* other = nullptr;
    std::shared_ptr<SceneObject> stroke;
    LineDraw* drawer = nullptr;
};

TEST_F(StrokeWorld, AStrokeGainsAPointEveryHeldFrameFromThePressFrameOnMovedOrNot) {
    const Vec2 px{300, 700};
    Press(px);
    LineRenderer* line = drawer->stroke();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pointCount(), 1) << "the press frame's point";
    // One point from the press frame and 29 from the held frames make 30.
    Step(29);
    ASSERT_EQ(line->pointCount(), 30);
    const Vec3 at = camera->ScreenToWorld({px.x, px.y, 10});
    for (const Vec3& p : line->points())
        ExpectNear(p, at);
    // Depth is measured along the camera's forward axis. The straight distance to an off-centre
    // pixel's point would be more than 10.
    EXPECT_NEAR(Vec3::Dot(at - camera->transform().position(), camera->transform().forward()), 10, 1e-4f)
        << "10 units in front of the camera";
    EXPECT_FLOAT_EQ(line->startWidth(), 0.15f);
    EXPECT_FLOAT_EQ(line->endWidth(), 0.15f);
    Release();
    Step(5);
    EXPECT_EQ(line->pointCount(), 30) << "nothing added once released";
}

TEST_F(StrokeWorld, EveryPressStartsAStrokeInOneOfFourLooksSetOnTheSharedMaterial) {
    struct Look {
        float width, heigth;
        Rgba color;
    };
    // The four colours all differ, so a stroke's colour alone tells which row its width and heigth
    // must match.
    const Look looks[] = {{0.4f, 0.8f, {1, 0, 0, 1}},
                          {0.75f, 0.1f, {0, 1, 0, 1}},
                          {0.5f, 1, {0, 1, 1, 1}},
                          {0.5f, 0.1f, {1, 235.0f / 255, 4.0f / 255, 1}}};
    std::set<int> seen;
    for (int press = 0; press < 16; ++press) {
        Press({100.0f + 20 * press, 500});
        Step(2);
        Release();
        const LineRenderer* line = drawer->stroke();
        const Rgba c = line->startColor();
        // Stays -1 when no row matches, and the assertion below then stops the test before looks
        // is indexed with it.
        int k = -1;
        for (int i = 0; i < 4; ++i)
            if (c.r == looks[i].color.r && c.g == looks[i].color.g && c.b == looks[i].color.b) k = i;
        ASSERT_GE(k, 0) << "a colour of the table";
        EXPECT_EQ(line->endColor().g, c.g);
        // Checked after each press, since the one shared material holds just the latest look.
        EXPECT_FLOAT_EQ(strokeMaterial->GetFloat("width"), looks[k].width) << "the row of the colour";
        EXPECT_FLOAT_EQ(strokeMaterial->GetFloat("heigth"), looks[k].heigth);
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 4u) << "all four looks come up";
    const auto strokes = Strokes();
    ASSERT_EQ(strokes.size(), 16u) << "earlier strokes stay";
    // Three points each: the press frame and two held frames, with none from the release.
    for (const LineRenderer* l : strokes)
        EXPECT_EQ(l->pointCount(), 3);
    EXPECT_EQ(other->sharedMaterial(), strokeMaterial.get()) << "set on the material itself";
    EXPECT_EQ(ErrorCount(), 0);
}

} // namespace
} // namespace sc::test
