// A warm frame of a whole scene (meshes, marks, a line, a burst, labels, a canvas) is
// collected and built without a single heap allocation.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

// Builds a mixed scene, draws it twice through a null backend, then counts heap allocations over
// five more draws and expects zero. The runner is never stepped, so no game update comes between
// the frames. The closing checks on the backend's figures prove that the frames held real work,
// since an empty scene would also allocate nothing.
TEST(WarmFrame, RenderScenesAllocatesNothingOnceWarm) {
    Runner runner;
    auto& cam = SceneObject::Create("cam");
    cam.Add<Camera>().SetPrimary(true);
    for (int i = 0; i < 50; ++i) {
        auto& g = SceneObject::Create("piece");
        g.transform().SetPosition({float(i), 0, 5});
        // Every fifth piece (0, 5, ... 45) gets alpha 0.5, so 10 of the 50 are translucent and 40
        // opaque.
        g.Add<MeshRenderer>().material().SetColor({0.5f, 0.5f, 0.5f, i % 5 ? 1.0f : 0.5f});
        auto& label = SceneObject::Create("label", &g.transform()).Add<Label>();
        label.SetText(std::to_string(i));
        auto& mark = SceneObject::Create("mark");
        mark.Add<SpriteRenderer>().SetSprite("circle");
    }
    auto& line = SceneObject::Create("line").Add<LineRenderer>();
    line.SetPoints({{0, 0, 0}, {1, 1, 1}, {2, 0, 2}});
    line.SetWorldSpace(false);
    auto& fx = SceneObject::Create("fx").Add<ParticleEffect>();
    fx.Play();
    auto& canvas = SceneObject::Create("Canvas");
    canvas.Add<Canvas>();
    auto& panel = SceneObject::Create("panel", &canvas.transform());
    panel.Add<CanvasGroup>();
    panel.Add<Image>();
    SceneObject::Create("caption", &panel.transform()).Add<Label>().SetText("Level 1");

    NullRenderBackend backend({540, 960});
    // Uncounted frames: storage that grows on first use must do so before the count starts.
    RenderScenes(backend, {540, 960});
    RenderScenes(backend, {540, 960});
    EXPECT_EQ(test::CountAllocations([&] {
                  for (int i = 0; i < 5; ++i)
                      RenderScenes(backend, {540, 960});
              }),
              0);
    // Still 50 after seven draws, not 350: the figure does not add up across frames.
    EXPECT_EQ(backend.Stats().meshInstances, 50u);
    // Labels 0 to 49 hold 10 + 80 = 90 digits; the seven-character caption alone could not pass
    // this bound.
    EXPECT_GT(backend.Stats().glyphs, 50u);
    EXPECT_EQ(backend.LastDrawList().uiBatches.size(), 2u);
    // The screen size is static state that outlives this test.
    Screen::SetSize(1080, 1920);
}

} // namespace
} // namespace sc
