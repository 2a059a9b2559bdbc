// The first level as its scene file describes it: it loads clean, a throw aimed at cube 1
// absorbs it, and a cube of another number turns solid and throws the player back.
#include "GameplayWorld.hpp"

#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <filesystem>

namespace sc::test {
namespace {

// The tests read the level from the source tree, so an edit to the scene file can change their
// results without any change to the code.
const std::filesystem::path kScenes = SC_SOURCE_DIR "/scenes";

// The object whose path ends with `path`, wherever the level groups it.
SceneObject* FindIn(SceneObject& g, const std::string& path) {
    // A match must begin at a whole path element. "Cube 1/Cube" matches "Level/Cube 1/Cube" but
    // not "Level/Old Cube 1/Cube", because the character before the match has to be a slash. The
    // longer-than test keeps that index from running below zero.
    const std::string p = g.Path();
    if (p == path || (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                      p[p.size() - path.size() - 1] == '/'))
        return &g;
    // The search goes depth first and stops at the first hit, so an ambiguous path gives the
    // earliest object in child order.
    for (auto& child : g.children())
        if (SceneObject* hit = FindIn(*child, path)) return hit;
    return nullptr;
}

SceneObject* Find(const std::string& path) {
    for (SceneObject* r : Scenes::Active().RootObjects())
        if (SceneObject* hit = FindIn(*r, path)) return hit;
    return nullptr;
}

template <class T>
T& Get(const std::string& path) {
    SceneObject* g = Find(path);
    if (!g) throw std::runtime_error("no object " + path);
    T* t = g->Get<T>();
    if (!t) throw std::runtime_error(path + " has no " + T::kTypeName);
    return *t;
}

class Level01 : public ::testing::Test {
protected:
    void SetUp() override {
        SceneFileOptions options;
        options.templatesDir = kScenes / "templates";
        runner.SetBuildList(
            {{"Level 1", [options](Scene& s) { LoadSceneFile(kScenes / "level_01.json", s, options); }}});
        const bool loaded = runner.LoadSceneNow(0);
        for (auto& l : runner.log.lines)
            if (l.error) ADD_FAILURE() << l.text;
        ASSERT_TRUE(loaded);
        player = &Get<Player>("Player");
        movements = &Get<Movements>("Player/Aim");
        shooter = &Get<ProjectileShooter3D>("Player/Fire Point/Shooter");
        body = &Get<Body>("Player");
        camera = Camera::Primary();
        ASSERT_NE(camera, nullptr);
        Settle();
    }

    /// Lets the cube come to rest on the ground.
    void Settle() { runner.Run(30, kDt); }

    // Turns a ground point into a pixel with the camera as it stands now, then runs one frame, so
    // each event is handled in a frame of its own.
    void Pointer(InputEvent::Type type, Vec3 ground) {
        const Vec3 px = camera->WorldToScreen(ground);
        runner.input.Push(InputEvent{type, {px.x, px.y}, 0, 0});
        runner.Step(kDt);
    }
    /// A slingshot throw: press at `press` and pull back against `towards` by `pull`.
    void Throw(Vec3 press, Vec3 towards, float pull) {
        // The height is dropped before normalising, so a target above or below the player does not
        // shorten the pull on the ground.
        const Vec3 dir = Vec3{towards.x, 0, towards.z}.Normalized();
        Pointer(InputEvent::Type::PointerPress, press);
        // The pull is spread over five frames. A pull of 2 moves the pointer by 0.4, 0.8, 1.2, 1.6
        // and 2.0, and the release comes at the last of these points, so it does not change the
        // aim.
        for (int i = 1; i <= 5; ++i)
            Pointer(InputEvent::Type::PointerMove, press - dir * (pull * static_cast<float>(i) / 5.0f));
        Pointer(InputEvent::Type::PointerRelease, press - dir * pull);
    }
    // Reports each logged error as a failure as well as counting it, so call it only where no
    // error is expected. It reads the whole log, including the lines from loading.
    int Errors() const {
        int n = 0;
        for (auto& l : runner.log.lines)
            if (l.error) {
                ADD_FAILURE() << l.text;
                ++n;
            }
        return n;
    }

    Runner runner;
    Player* player = nullptr;
    Movements* movements = nullptr;
    ProjectileShooter3D* shooter = nullptr;
    Body* body = nullptr;
    Camera* camera = nullptr;
};

TEST_F(Level01, ComesUpReadyToPlay) {
    EXPECT_EQ(Errors(), 0);
    EXPECT_NEAR(body->position().y, 0.65f, 0.02f) << "resting on the ground";
    EXPECT_EQ(player->Myindex, 1);
    EXPECT_EQ(Get<Label>("Player/Label Top").text(), "1");
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Cube& c = Get<Cube>("Cube " + std::to_string(n) + "/Cube");
        EXPECT_GE(c.colorsList.size(), 10u);
        ExpectColor(Get<MeshRenderer>("Cube " + std::to_string(n) + "/Cube").MaterialColor(),
                    c.colorsList[static_cast<std::size_t>(n - 1)]);
        EXPECT_TRUE(c.boxCollider->trigger());
        EXPECT_EQ(c.sideofCube.size(), 5u);
    }
    for (int n : {2, 4})
        EXPECT_FALSE(Get<BoxCollider>("Gate " + std::to_string(n)).trigger());
    EXPECT_EQ(Get<Label>("Canvas/Level Number").text(), "0");
}

TEST_F(Level01, ThePreviewedPushIsTheThrowsOne) {
    Throw({0, 0, -1}, {0, 0, 1}, 2.0f);
    const float previewed = shooter->forcePool;
    EXPECT_NEAR(movements->forcePool, 40.0f, 0.5f);
    // The shooter pushes what the throw pushes: the level's _force of 10 per unit of strength,
    // as a continuous force.
    EXPECT_NEAR(previewed, 10.0f * movements->forcePool, 1e-3f);
    EXPECT_EQ(shooter->force.Mode(), ForceMode::Force);
    runner.Step(kDt);
    // One fixed step of it gives F dt / m; one step of sliding friction (0.6 g dt) is all that
    // the ground takes off.
    EXPECT_NEAR(body->velocity().Length(), previewed * kDt / body->mass(), 0.6f * 9.81f * kDt + 1e-3f);
}

// The scene's values make the preview and the throw one motion: the path drawn while aiming
// is the path the cube then takes, step for step.
TEST_F(Level01, ThePreviewedPathIsTheThrowsPath) {
    const Vec3 press{0, 0, -1};
    Pointer(InputEvent::Type::PointerPress, press);
    Pointer(InputEvent::Type::PointerMove, {0.4f, 0, -2.5f});
    runner.Run(5, kDt); // held still: the latest preview has the final strength
    LineRenderer& line = Get<LineRenderer>("Path Line");
    ASSERT_GE(line.pointCount(), 40); // on until the cube rests
    const std::vector<Vec3> previewed = line.points();
    Pointer(InputEvent::Type::PointerRelease, {0.4f, 0, -2.5f});
    EXPECT_EQ(line.pointCount(), 0) << "wiped on release";

    for (std::size_t i = 0; i < previewed.size(); ++i) {
        runner.Step(kDt);
        SCOPED_TRACE(i);
        ExpectNear(body->position(), previewed[i] - shooter->pathLift, 1e-4f); // drawn over the cube's top
    }
}

TEST_F(Level01, TheStrengthStopsAtItsMaximum) {
    const Vec3 press{0, 0, -1};
    Pointer(InputEvent::Type::PointerPress, press);
    Pointer(InputEvent::Type::PointerMove, {-1.5f, 0, -4.5f});
    EXPECT_FLOAT_EQ(movements->forcePool, 70.0f);
    EXPECT_FLOAT_EQ(shooter->forcePool, 700.0f);
    Pointer(InputEvent::Type::PointerRelease, press);
}

TEST_F(Level01, AThrowAtCubeOneAbsorbsIt) {
    SceneObject* cube1 = Find("Cube 1");
    Cube& c1 = Get<Cube>("Cube 1/Cube");
    const Vec3 aim = cube1->transform().position() - body->position();
    Throw({0, 0, -1}, aim, 2.2f);
    Uielements& banner = Get<Uielements>("Canvas");

    int frames = 0;
    while (cube1->activeFlag() && frames++ < 200)
        runner.Step(kDt);
    ASSERT_FALSE(cube1->activeFlag()) << "cube 1 was not reached";
    EXPECT_EQ(player->Myindex, 2);
    EXPECT_EQ(Get<Label>("Player/Label Front").text(), "2");
    ExpectColor(Get<MeshRenderer>("Player").MaterialColor(), c1.colorsList[1]);
    EXPECT_TRUE(Get<BoxCollider>("Gate 2").trigger());
    EXPECT_FALSE(Get<BoxCollider>("Gate 4").trigger());
    EXPECT_EQ(player->MultiplierCount(), 1);
    EXPECT_TRUE(banner.Queue().empty()) << "no banner for the first absorption of a throw";

    runner.Run(40, kDt); // the pulse settles at the absorbed parent's scale plus 1.2
    ExpectNear(Find("Player")->transform().localScale(), {1.7f, 1.7f, 1.7f}, 1e-4f);
    runner.Run(150, kDt);
    EXPECT_FALSE(Find("Gate 2")->activeFlag()) << "the cube went on through the open gate";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Level01, ACubeOfAnotherNumberThrowsThePlayerBack) {
    Cube& c3 = Get<Cube>("Cube 3/Cube");
    const Vec3 target = Find("Cube 3")->transform().position();
    body->SetPosition({target.x - 0.5f, 0.65f, target.z - 4.0f});
    Settle();
    Throw({0, 0, -1}, target - body->position(), 2.0f);
    const float startZ = body->position().z;

    int frames = 0;
    while (c3.boxCollider->trigger() && frames++ < 200)
        runner.Step(kDt);
    ASSERT_FALSE(c3.boxCollider->trigger());
    runner.Run(10, kDt);
    EXPECT_LT(body->velocity().z, 0.0f) << "bounced back";
    EXPECT_LT(body->position().z, target.z - 0.5f);
    EXPECT_GT(body->position().z, startZ);
    EXPECT_TRUE(Find("Cube 3")->activeFlag());
    EXPECT_EQ(player->Myindex, 1);
    EXPECT_EQ(Errors(), 0);
}

TEST(BuildList, LevelOneFollowsTheLoader) {
    // Reads the build list on disk, unlike the fixture above, which makes a list with the level at
    // entry 0. Here entry 0 is the loader, so the level stands at 1.
    BuildList list = BuildList::Read(kScenes);
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list.entries()[1].file, "level_01.json");
}

} // namespace
} // namespace sc::test
