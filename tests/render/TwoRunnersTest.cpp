// Two runners alive in one process share nothing: each has its own mesh library, font atlas,
// layer table and random generator, and what lives in a scene of one (a renderer, a behaviour,
// a merged mesh) reaches that one's, whichever runner is the running one.
#include "platform/core/Layers.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Runner.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/render/MergedMeshGroup.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sc {
namespace {

std::vector<int> Draws(RandomGenerator& g) {
    std::vector<int> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(g.Range(0, 1000000));
    return v;
}

// A behaviour that counts its frames.
class FrameCounter : public Behaviour {
    SC_COMPONENT(FrameCounter, Behaviour)
public:
    static void Reflect(TypeBuilder<FrameCounter>&) {}
    int frames = 0;
    void Update() override { ++frames; }
};

TEST(TwoRunners, NeitherSeesTheOthersMeshesFontsLayersOrRandomState) {
    auto first = std::make_unique<Runner>(7);
    Runner& a = *first;
    const MeshId wedge = MeshLibrary::Of(a).Add("wedge", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
    Layers::Define("Ground", 8);
    const std::vector<int> drawnByA = Draws(a.random);
    Scene& sceneOfA = a.activeScene();

    Runner b(7); // the running one from here on
    EXPECT_EQ(&Runner::Current(), &b);
    EXPECT_EQ(MeshLibrary::Of(b).Find("wedge"), meshes::kInvalid) << "the other runner's mesh";
    EXPECT_EQ(MeshLibrary::Of(a).Find("wedge"), wedge);
    EXPECT_NE(&MeshLibrary::Of(a), &MeshLibrary::Of(b));
    EXPECT_NE(&FontAtlas::Of(a), &FontAtlas::Of(b));
    EXPECT_EQ(Layers::Number("Ground"), -1) << "the other runner's layer";
    EXPECT_EQ(a.layers.Number("Ground"), 8);
    EXPECT_EQ(Draws(b.random), drawnByA) << "b starts from its own seed, whatever a drew";
    RandomGenerator afterFive(7);
    Draws(afterFive);
    EXPECT_EQ(a.random.Range(0, 1000000), afterFive.Range(0, 1000000)) << "a goes on where it was";

    // What lives in a's scene reaches a's state while b runs: its renderer finds a's mesh, its
    // behaviour is in a's registry (b's frames do not update it), a merged mesh goes into a's
    // library, and a's frames name a's library.
    SceneObject& shown = SceneObject::Create("Shown", sceneOfA);
    auto& renderer = shown.Add<MeshRenderer>();
    renderer.SetMesh("wedge");
    EXPECT_EQ(renderer.meshId(), wedge);
    auto& counter = shown.Add<FrameCounter>();
    b.Run(3, 0.02f);
    EXPECT_EQ(counter.frames, 0);
    a.Step(0.02f);
    EXPECT_EQ(counter.frames, 1);

    SceneObject& ground = SceneObject::Create("Ground", sceneOfA);
    ground.Add<MergedMeshGroup>();
    for (int i = 0; i < 3; ++i) {
        SceneObject& piece = SceneObject::Create("Piece", &ground.transform());
        piece.transform().SetPosition({float(i), 0, 0});
        piece.Add<MeshRenderer>().SetMesh("cube");
    }
    const std::size_t meshesOfB = MeshLibrary::Of(b).Count();
    RenderSystem& renderOfA = a.System<RenderSystem>();
    for (std::uint32_t i = 0; i <= MergedMeshGroup::kStillFrames; ++i)
        renderOfA.Collect(renderOfA.frame, {540, 960});
    EXPECT_EQ(renderOfA.frame.library, &MeshLibrary::Of(a));
    EXPECT_GT(MeshLibrary::Of(a).Count(), 6u) << "the built-ins, the wedge and the merged ground";
    EXPECT_EQ(MeshLibrary::Of(b).Count(), meshesOfB);

    first.reset();
    EXPECT_EQ(&Runner::Current(), &b) << "b runs on when a goes";
    EXPECT_EQ(MeshLibrary::Of(b).Find("wedge"), meshes::kInvalid);
}

} // namespace
} // namespace sc
