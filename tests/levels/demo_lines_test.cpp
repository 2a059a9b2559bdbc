// The line-drawing demo as its scene file describes it: strokes drawn with the pointer keep
// their points, and the look every press draws at random reaches the strokes on screen as
// their dash and gap, while the board drawn with the same material only takes its colour.
#include "GameRun.hpp"

#include "lines/LineDraw.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"

namespace sc::test {
namespace {

TEST(DemoLines, StrokesDrawnWithThePointerShowTheLookOfTheLastPressAsDashes) {
    Screen::SetSize(1080, 1920);
    Runner runner;
    Random::Seed(0);
    BuildList::Read(SC_SOURCE_DIR "/scenes/demos/lines").Install(runner);
    ASSERT_TRUE(runner.LoadSceneNow(Scenes::BuildIndexOf("Demo Lines")));
    auto push = [&](InputEvent::Type type, Vec2 at) { runner.input.Push({type, at, 0, 0}); };
    for (int stroke = 0; stroke < 3; ++stroke) {
        const float y = 600.0f + 400.0f * static_cast<float>(stroke);
        push(InputEvent::Type::PointerPress, {200, y});
        runner.Step(kFrame);
        for (int i = 1; i <= 40; ++i) {
            push(InputEvent::Type::PointerMove, {200.0f + 17.0f * static_cast<float>(i), y});
            runner.Step(kFrame);
        }
        push(InputEvent::Type::PointerRelease, {880, y});
        runner.Step(kFrame);
    }
    const LineDraw* drawer = Find("Drawer")->Get<LineDraw>();
    ASSERT_NE(drawer, nullptr);
    const Material& stroke = *drawer->material.Get();
    EXPECT_EQ(stroke.shader(), Material::kDashedStroke);

    RenderSystem& render = RenderSystem::Get();
    render.Collect(render.frame, {1080, 1920});
    const RenderFrame& frame = render.frame;
    ASSERT_EQ(frame.lines.size(), 3u) << "every stroke stays";
    for (const LineItem& line : frame.lines) {
        EXPECT_EQ(line.pointCount, 41u);
        EXPECT_EQ(line.dash, stroke.GetFloat("width"));
        EXPECT_EQ(line.gap, stroke.GetFloat("heigth"));
    }
    EXPECT_EQ(frame.lines.back().startColor, drawer->strokeColor());

    // Straight strokes 680 pixels long, some 6.3 world units at the drawing depth: drawn
    // solid they would be 40 quads each; dashed, one quad per dash and per point it crosses.
    DrawListBuilder built;
    built.Build(frame, *frame.library, frame.font, {1080, 1920});
    const float period = stroke.GetFloat("width") + stroke.GetFloat("heigth");
    const std::size_t solid = 3 * 40 * 6;
    EXPECT_LT(built.worldVertices.size(), solid) << "gaps are left out";
    EXPECT_GE(built.worldVertices.size(), 3 * 6 * static_cast<std::size_t>(6.0f / period))
        << "one quad a dash";

    const SceneObject* board = Find("Frame");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Get<MeshRenderer>()->sharedMaterial(), &stroke);
    EXPECT_EQ(runner.log.lines.size(), 0u);
}

} // namespace
} // namespace sc::test
