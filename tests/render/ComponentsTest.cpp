// Render components on scene objects, collected into frames headless (no GPU).
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/DebugShapes.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

// Each test builds objects under its own runner and inspects the frame collected from them, which
// is plain data and needs no window.
class RenderComponents : public ::testing::Test {
protected:
    // Refills the one frame of the fixture and returns it. References into the frame, such as to a
    // mesh instance, should be read before the next call.
    RenderFrame& Collect() {
        RenderSystem::Get().Collect(frame, {1080, 1920});
        return frame;
    }
    // Gives every cube a material of its own, so recolouring one leaves the others alone. The mesh
    // stays at its default, the cube.
    MeshRenderer& AddCube(const char* name, Rgba color, Transform* parent = nullptr) {
        auto& g = SceneObject::Create(name, parent);
        auto& r = g.Add<MeshRenderer>();
        r.SetSharedMaterial(Material::Create(name, color));
        return r;
    }

    Runner runner;
    RenderFrame frame;
};

// material() gives a renderer its private copy, while sharedMaterial() returns whatever it uses at
// present, without copying.
TEST_F(RenderComponents, OwnMaterialIsCopiedOnFirstAccessAndSharedChangesReachTheRest) {
    auto shared = Material::Create("yellow", {0.95f, 0.8f, 0.2f, 1});
    auto& a = SceneObject::Create("a").Add<MeshRenderer>();
    auto& b = SceneObject::Create("b").Add<MeshRenderer>();
    a.SetSharedMaterial(shared.get());
    b.SetSharedMaterial(shared.get());

    // The first access makes the copy and puts it in place of the shared material on this
    // renderer; b is not affected.
    Material& own = a.material();
    EXPECT_NE(&own, shared.get());
    EXPECT_EQ(own.color(), shared->color());
    own.SetColor(Rgba::Red());
    EXPECT_EQ(&a.material(), &own); // the copy is made once
    EXPECT_EQ(a.sharedMaterial(), &own);
    EXPECT_EQ(b.sharedMaterial(), shared.get());
    EXPECT_EQ(shared->color(), (Rgba{0.95f, 0.8f, 0.2f, 1}));

    // Parameters set on the shared material show on every renderer still using it.
    shared->SetFloat("width", 0.4f);
    // Property names are matched exactly as written: after setting "heigth", "height" is still
    // unknown and reads as 0.
    shared->SetFloat("heigth", 0.8f);
    shared->SetColor({0, 1, 0, 1});
    EXPECT_EQ(b.MaterialColor(), (Rgba{0, 1, 0, 1}));
    EXPECT_EQ(a.MaterialColor(), Rgba::Red());
    EXPECT_FLOAT_EQ(b.sharedMaterial()->GetFloat("heigth"), 0.8f);
    EXPECT_FALSE(shared->HasProperty("height"));
    EXPECT_EQ(shared->GetFloat("height"), 0.0f);

    // Assigning a shared material again drops the private copy, so a shows green and no longer its
    // own red.
    a.SetSharedMaterial(shared.get());
    EXPECT_EQ(a.MaterialColor(), (Rgba{0, 1, 0, 1}));

    // Without any material: white, and material() makes one.
    auto& bare = SceneObject::Create("bare").Add<MeshRenderer>();
    EXPECT_EQ(bare.MaterialColor(), Rgba::White());
    bare.material().SetColor(Rgba::Black());
    EXPECT_EQ(bare.MaterialColor(), Rgba::Black());
}

// A spawned copy starts with the source's current look, yet a change made through its material()
// must not reach back to the source.
TEST_F(RenderComponents, CopiesDrawWithTheSourcesMaterialAndCopyItOnlyWhenAsked) {
    auto& src = AddCube("src", {0, 0, 1, 1});
    // This makes the source's material a private one, so what the copy takes over is the changed
    // colour and not the blue it was created with.
    src.material().SetColor({1, 0, 1, 1});
    SceneObject& copy = Spawn(src.sceneObject());
    auto* r = copy.Get<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->MaterialColor(), (Rgba{1, 0, 1, 1}));
    r->material().SetColor(Rgba::White());
    EXPECT_EQ(src.MaterialColor(), (Rgba{1, 0, 1, 1}));
    // The copy's mesh name is scene data and survives the copy.
    EXPECT_EQ(r->meshId(), meshes::kCube);
}

// Four renderers are made and three of them are kept out for different reasons: disabled
// component, inactive object, unknown mesh name.
TEST_F(RenderComponents, FrameHoldsEnabledRenderersOfActiveObjectsAtTheirWorldPlacement) {
    auto& parent = SceneObject::Create("parent");
    parent.transform().SetLocalPosition({0, 0, 6});
    parent.transform().SetLocalScale({2, 2, 2});
    auto& child = AddCube("child", {1, 0, 0, 1}, &parent.transform());
    // The parent's scale applies to this offset: 2 * 1 = 2 along x, plus the parent's position,
    // gives (2, 0, 6) in the world.
    child.transform().SetLocalPosition({1, 0, 0});
    auto& off = AddCube("off", {0, 1, 0, 1});
    off.SetEnabled(false);
    auto& hidden = AddCube("hidden", {0, 0, 1, 1});
    hidden.sceneObject().SetActive(false);
    auto& odd = AddCube("odd", {1, 1, 1, 1});
    odd.SetMesh("no such mesh");

    ASSERT_EQ(Collect().meshes.size(), 1u);
    const MeshInstance& m = frame.meshes[0];
    EXPECT_EQ(m.color, (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(m.world.Translation(), (Vec3{2, 0, 6}));
    // The first matrix element carries the x scale, here inherited from the parent since the child
    // has none of its own.
    EXPECT_FLOAT_EQ(m.world.m[0], 2.0f);

    off.SetEnabled(true);
    hidden.sceneObject().SetActive(true);
    // A known name makes the renderer drawable again, so all four are collected now.
    odd.SetMesh("sphere");
    EXPECT_EQ(Collect().meshes.size(), 4u);
    // Destroying the parent takes the child with it, and 4 - 1 = 3 remain.
    DestroyNow(&parent);
    EXPECT_EQ(Collect().meshes.size(), 3u);
}

// The choice depends on the order of enabling, not of creation, so switching a camera off and on
// moves it behind the others.
TEST_F(RenderComponents, ThePrimaryCameraIsTheFirstEnabledOneWithTheFlag) {
    EXPECT_EQ(Camera::Primary(), nullptr);
    auto& side = SceneObject::Create("side").Add<Camera>();
    EXPECT_EQ(Camera::Primary(), nullptr) << "a camera without the flag is never the primary one";
    auto& first = SceneObject::Create("first");
    auto& c1 = first.Add<Camera>();
    c1.SetPrimary(true);
    auto& second = SceneObject::Create("second");
    auto& c2 = second.Add<Camera>();
    c2.SetPrimary(true);
    EXPECT_EQ(Camera::Primary(), &c1) << "of several with the flag, the one enabled first";
    c1.SetEnabled(false);
    EXPECT_EQ(Camera::Primary(), &c2);
    c1.SetEnabled(true); // enabled again: now after the second
    EXPECT_EQ(Camera::Primary(), &c2);
    // Deactivating the object counts like disabling the camera, and c1 is next in line.
    second.SetActive(false);
    EXPECT_EQ(Camera::Primary(), &c1);
    c1.SetPrimary(false);
    EXPECT_EQ(Camera::Primary(), nullptr);

    // Without a primary camera the frame is drawn through the first enabled one.
    side.SetFieldOfView(35);
    // The side camera has been enabled throughout, so it comes first; its field of view of 35
    // tells it apart from the others.
    Collect();
    EXPECT_EQ(frame.camera.fieldOfView, 35);
    c1.SetPrimary(true);

    // The frame takes the primary camera's placement, lens and background.
    first.transform().SetPosition({0, 10, -8});
    first.transform().SetRotation(Quat::FromEuler(45, 0, 0));
    c1.SetFieldOfView(40);
    c1.SetBackgroundColor({0.1f, 0.2f, 0.3f, 1});
    Collect();
    EXPECT_EQ(frame.camera.position, (Vec3{0, 10, -8}));
    EXPECT_EQ(frame.camera.fieldOfView, 40);
    EXPECT_EQ(frame.clearColor, (Rgba{0.1f, 0.2f, 0.3f, 1}));

    // Screen conversions follow the screen size.
    Screen::SetSize(540, 960);
    // (270, 480) is the centre of a 540 by 960 screen, so the ray runs along the camera's forward.
    // Pitched down by 45 degrees, its y is -sin(45) = -0.7071.
    Ray r = c1.ScreenRay(Vec2{270, 480});
    EXPECT_NEAR(r.direction.y, -std::sqrt(0.5f), 1e-4f);
    // The third component is the depth in front of the camera, and it has to survive the round
    // trip along with the pixel.
    Vec3 p = c1.ScreenToWorld({100, 200, 10});
    Vec3 back = c1.WorldToScreen(p);
    EXPECT_NEAR(back.x, 100, 1e-2f);
    EXPECT_NEAR(back.y, 200, 1e-2f);
    EXPECT_NEAR(back.z, 10, 1e-3f);
    // The screen size is static and would leak into later tests, so it is set back to the size
    // Collect uses.
    Screen::SetSize(1080, 1920);
}

TEST_F(RenderComponents, LinesInLocalOrWorldSpaceAndTheirPointCount) {
    auto& g = SceneObject::Create("line");
    g.transform().SetPosition({5, 0, 0});
    auto& line = g.Add<LineRenderer>();
    // A line needs two points to have a segment.
    line.SetPointCount(1);
    Collect();
    EXPECT_TRUE(frame.lines.empty()); // a single point draws nothing
    line.SetPointCount(3);
    // Points added by raising the count start at zero.
    EXPECT_EQ(line.GetPoint(2), Vec3{});
    line.SetPoint(1, {0, 1, 0});
    line.SetPoint(7, {9, 9, 9}); // out of range: ignored
    line.SetStartWidth(0.15f);
    line.SetEndWidth(0.15f);
    line.SetStartColor(Rgba::Red());
    line.SetEndColor(Rgba::Red());
    Collect();
    ASSERT_EQ(frame.lines.size(), 1u);
    EXPECT_EQ(frame.lines[0].pointCount, 3u);
    // The points are stored apart from the line entries, in linePoints. With a single line in the
    // frame, index 1 is its second point.
    EXPECT_EQ(frame.linePoints[1], (Vec3{0, 1, 0}));
    EXPECT_EQ(frame.lines[0].startColor, Rgba::Red());

    // The stored points are now taken relative to the object at (5, 0, 0), so (0, 1, 0) is
    // collected as (5, 1, 0). In world space the object's position had no effect.
    line.SetWorldSpace(false);
    Collect();
    EXPECT_EQ(frame.linePoints[1], (Vec3{5, 1, 0}));

    line.SetEnabled(false); // what a trajectory drawer's Hide does
    Collect();
    EXPECT_TRUE(frame.lines.empty());
    // Disabling keeps the points, so the line can be shown again without setting them anew.
    EXPECT_EQ(line.pointCount(), 3);
}

// The dashed-stroke shader reads the material's "width" and "heigth" as dash and gap for
// the lines drawn with it, as they are now; any other renderer takes the material's colour.
TEST_F(RenderComponents, ADashedStrokeMaterialDashesItsLinesAndOnlyTintsTheRest) {
    auto stroke = Material::Create("stroke", {0.5f, 1, 1, 1});
    stroke->SetShader(Material::kDashedStroke);
    stroke->SetFloat("width", 0.4f);
    stroke->SetFloat("heigth", 0.8f);
    // Holds the same two numbers as the stroke but keeps the standard shader, so a difference in
    // dashes can only come from the shader.
    auto plain = Material::Create("plain");
    plain->SetFloat("width", 0.4f);
    plain->SetFloat("heigth", 0.8f);
    for (auto* m : {stroke.get(), plain.get()}) {
        auto& line = SceneObject::Create("line").Add<LineRenderer>();
        line.SetPoints({{0, 0, 0}, {5, 0, 0}});
        // Both lines keep their default colours, so the colour found in the frame is the
        // material's.
        line.SetSharedMaterial(m);
    }
    SceneObject::Create("board").Add<MeshRenderer>().SetSharedMaterial(stroke);
    Collect();
    ASSERT_EQ(frame.lines.size(), 2u);
    EXPECT_EQ(frame.lines[0].dash, 0.4f);
    EXPECT_EQ(frame.lines[0].gap, 0.8f);
    EXPECT_EQ(frame.lines[0].startColor, (Rgba{0.5f, 1, 1, 1}));
    EXPECT_EQ(frame.lines[1].dash, 0.0f) << "the standard shader draws solid lines";
    ASSERT_EQ(frame.meshes.size(), 1u);
    EXPECT_EQ(frame.meshes[0].color, (Rgba{0.5f, 1, 1, 1}));

    // Dash and gap are read at each collection and not stored in the line, so the change shows in
    // the next frame without touching the renderer.
    stroke->SetFloat("heigth", 0.1f); // a new look set on the shared material
    Collect();
    EXPECT_EQ(frame.lines[0].gap, 0.1f);
}

// Effects must not disturb a seeded game: a burst that drew from the shared generator would change
// every random value after it.
TEST_F(RenderComponents, ParticleBurstOutlivesItsParentAndLeavesTheGameRandomAlone) {
    auto& cube = SceneObject::Create("cube");
    cube.transform().SetPosition({1, 2, 3});
    auto& fx = SceneObject::Create("effect", &cube.transform());
    auto& ps = fx.Add<ParticleEffect>();
    ps.SetBurstCount(10);
    ps.SetStartColor({0, 1, 0, 1});

    // Notes the first value after the seed, seeds again, and plays the burst before drawing. The
    // same value comes out only if Play took nothing from this generator.
    Random::Seed(7);
    int expected = Random::Range(0, 1000000);
    Random::Seed(7);
    ps.Play();
    EXPECT_EQ(Random::Range(0, 1000000), expected);

    ASSERT_EQ(ps.particles().size(), 10u);
    // The effect sits at the cube's origin, so its particles start at the cube's world position.
    EXPECT_EQ(ps.particles()[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(ps.particles()[0].color, (Rgba{0, 1, 0, 1}));

    // Detach (keeping the world placement) and switch the old parent off: the burst plays on.
    fx.transform().SetParent(nullptr, true);
    // The effect is no longer a child at this point; still attached, it would become inactive
    // along with the cube.
    cube.SetActive(false);
    // 5 steps of 0.02 s are 0.1 s, enough for particles to move and begin to fade while the burst
    // still plays.
    runner.Run(5, 0.02f);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_NE(ps.particles()[0].position, (Vec3{1, 2, 3}));
    Collect();
    EXPECT_EQ(frame.particles.size(), 10u);
    EXPECT_LT(frame.particles[0].color.a, 1.0f);

    // Another 60 * 0.02 = 1.2 s.
    runner.Run(60, 0.02f); // past every lifetime
    EXPECT_FALSE(ps.isPlaying());
}

// A minimal debug shape source that counts its calls, which shows whether it was asked to draw at
// all and not merely whether shapes arrived.
struct Marker : Behaviour, DebugShapeSource {
    SC_COMPONENT(Marker, Behaviour)
public:
    static void Reflect(TypeBuilder<Marker>&) {}
    void DrawDebugShapes() override {
        ++calls;
        // The colour stays set for the shapes drawn after it, so both the box and the ball are
        // blue.
        DebugShapes::SetColor({0, 0, 1, 1});
        DebugShapes::Box(transform().position(), {1, 2, 3}, DebugShapes::Style::Wire);
        DebugShapes::Ball(transform().position(), 0.5f, DebugShapes::Style::Solid);
    }
    int calls = 0;
};

// With the overlay off, debug drawing is not just hidden: the sources are not even called.
TEST_F(RenderComponents, DebugLinesAndShapesOnlyInTheOverlayWhichF1Toggles) {
    auto& marker = SceneObject::Create("marker").Add<Marker>();
    // The last argument is the duration in seconds, long enough for the line to be there when the
    // overlay is switched on.
    DevLog::Segment({0, 0, 0}, {1, 0, 0}, Rgba::Black(), 1.0f);
    runner.Step(0.02f); // the render system exists once a marker or renderer is made
    AddCube("cube", Rgba::White());
    Collect();
    EXPECT_TRUE(frame.debugLines.empty());
    EXPECT_EQ(marker.calls, 0);

    // The key press is only queued here; the next step processes it and toggles the overlay.
    runner.input.Push({InputEvent::Type::KeyPress, {}, 0, keys::kF1});
    runner.Step(0.02f);
    ASSERT_TRUE(RenderSystem::Get().debugOverlay);
    Collect();
    // One call after two collections: the first ran with the overlay off.
    EXPECT_EQ(marker.calls, 1);
    ASSERT_EQ(frame.debugLines.size(), 1u);
    EXPECT_EQ(frame.debugLines[0].color, Rgba::Black());
    ASSERT_EQ(frame.debugShapes.size(), 2u);
    EXPECT_TRUE(frame.debugShapes[0].wire);
    EXPECT_EQ(frame.debugShapes[0].size, (Vec3{1, 2, 3}));
    EXPECT_EQ(frame.debugShapes[1].color, (Rgba{0, 0, 1, 1}));
    EXPECT_FALSE(frame.debugShapes[1].wire);

    // Shapes are per frame; the timed line goes after its duration.
    runner.Run(60, 0.02f);
    // The 60 steps took 1.2 s, more than the line's 1 s, so it is gone.
    Collect();
    EXPECT_TRUE(frame.debugLines.empty());
    EXPECT_EQ(frame.debugShapes.size(), 2u); // drawn afresh by the marker
}

// Covers the whole way from the runner's render callback to the backend, with a backend that only
// counts.
TEST_F(RenderComponents, RenderScenesDrawsThroughTheBackendEveryFrame) {
    AddCube("a", Rgba::White());
    auto& s = SceneObject::Create("mark").Add<SpriteRenderer>();
    // The half-transparent sprite is the one blended item expected below; the opaque cube is
    // counted as a mesh instance.
    s.SetColor({1, 1, 1, 0.5f});
    s.SetSprite("circle");
    NullRenderBackend backend({540, 960});
    // The callback holds a reference to the local backend, while the runner belongs to the fixture
    // and lives longer. No frame may run after this test body ends.
    runner.render = [&] { RenderScenes(backend, {540, 960}); };
    runner.Run(3, 0.02f);
    EXPECT_EQ(backend.FrameCount(), 3u);
    // The counts are still 1 after three frames, so the statistics describe one frame and do not
    // add up.
    EXPECT_EQ(backend.Stats().meshInstances, 1u);
    EXPECT_EQ(backend.Stats().blendedItems, 1u);
    // RenderScenes passes the target size on to Screen, which is why it has to be restored at the
    // end.
    EXPECT_EQ(Screen::width(), 540);
    // RenderScenes fills the render system's own frame, not the fixture's, and there the name
    // "circle" has become a texture id.
    EXPECT_EQ(RenderSystem::Get().frame.sprites[0].texture, textures::kCircle);
    Screen::SetSize(1080, 1920);
}

} // namespace
} // namespace sc
