// The hints of the throw preview in the first level: the marker where the throw first meets
// something in its way, the time until then, and the cube it will absorb lit up; all gone with
// the throw.
#include "PreviewWorld.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/ThrowHints.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/ui/UiSystem.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sc::test {
namespace {

class ThrowHintsLevel1 : public PreviewWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadFile("level_01.json"));
        ASSERT_EQ(Errors(), 0);
        player = Root("Player");
        ASSERT_NE(player, nullptr);
        body = player->Get<Body>();
        SceneObject* pathLine = Root("Path Line");
        ASSERT_NE(pathLine, nullptr);
        hints = pathLine->Get<ThrowHints>();
        ASSERT_NE(hints, nullptr);
        marker = &pathLine->transform().Find("Contact Marker")->sceneObject();
        label = pathLine->transform().Find("Contact Time/Label")->sceneObject().Get<Label>();
        ASSERT_NE(label, nullptr);
        Step(30);
    }
    void Aim(Vec3 launch) {
        const Camera* camera = Camera::Primary();
        auto screen = [&](Vec3 g) {
            const Vec3 px = camera->WorldToScreen(g);
            return Vec2{px.x, px.y};
        };
        const Vec3 press{0, 0, -1};
        Press(screen(press));
        for (int i = 1; i <= 5; ++i)
            Move(screen(press - launch * (static_cast<float>(i) / 5.0f)));
        Step(4);
    }
    Rgba ColourOf(const char* cube) {
        return Root("Cubes")->transform().Find(cube)->sceneObject().Get<MeshRenderer>()->MaterialColor();
    }

    SceneObject* player = nullptr;
    Body* body = nullptr;
    ThrowHints* hints = nullptr;
    SceneObject* marker = nullptr;
    Label* label = nullptr;
};

TEST_F(ThrowHintsLevel1, TheMarkerAndTheTimeShowWhereAndWhenTheThrowMeetsTheGate) {
    EXPECT_FALSE(marker->activeFlag()) << "nothing is shown before aiming";
    Aim({-0.3f, 0, 3.0f}); // straight at the closed gate 2 (its near face at z = 5.8)
    ASSERT_TRUE(marker->activeFlag());
    EXPECT_NEAR(hints->ContactPoint().z, 5.8f, 0.05f);
    ExpectNear(hints->ContactNormal(), {0, 0, -1}, 1e-3f);
    ExpectNear(marker->transform().forward(), {0, 0, -1}, 1e-3f);
    const float previewed = hints->ContactTime();
    ASSERT_GT(previewed, 0.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(previewed));
    EXPECT_EQ(label->text(), text);

    // The cube meets the gate when the preview said: its motion turns back in that step.
    Release();
    float met = -1;
    for (int k = 1; k <= 60 && met < 0; ++k) {
        Step();
        if (body->velocity().z < 0) met = static_cast<float>(k) * Time::fixedStep();
    }
    EXPECT_NEAR(met, previewed, Time::fixedStep() + 1e-4f);
    EXPECT_FALSE(marker->activeFlag()) << "the throw takes the hints away";
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(Errors(), 0);
}

// The time reads whole or is not shown: where it is, its text lies inside the camera's part of
// the screen, beside the marker (not over it), drawn over the field rather than in it, so
// that no wall or enemy hides it. Aims at walls near the screen's edges as well as in the
// middle.
TEST_F(ThrowHintsLevel1, TheTimeShowsBesideTheMarkerInsideTheScreenOrNotAtAll) {
    const Camera* camera = Camera::Primary();
    const Vec2 size = Screen::size();
    const Vec2 lo{camera->viewportMin().x * size.x, camera->viewportMin().y * size.y};
    const Vec2 hi{camera->viewportMax().x * size.x, camera->viewportMax().y * size.y};
    struct Case {
        const char* what;
        Vec3 launch;
    } aims[] = {
        {"at gate 2", {-0.3f, 0, 3.0f}},
        {"at the left rail", {-3.0f, 0, 0.6f}},
        {"at the right rail", {3.0f, 0, 0.8f}},
        {"at the near rail, behind", {0.4f, 0, -2.5f}},
        {"far up the right rail", {1.6f, 0, 2.6f}},
    };
    int shown = 0;
    for (const Case& c : aims) {
        SCOPED_TRACE(c.what);
        Aim(c.launch);
        ASSERT_TRUE(marker->activeFlag()) << "the throw meets something";
        if (label->text().empty()) continue;
        ++shown;
        std::vector<UiSystem::Node> nodes;
        UiSystem::Get().Layout(size, nodes);
        const auto node =
            std::find_if(nodes.begin(), nodes.end(), [&](auto& n) { return n.graphic == label; });
        ASSERT_NE(node, nodes.end()) << "a label on the screen, not in the field";
        const PixelRect r = node->rect;
        const Vec2 text = FontAtlas::Of(runner).Measure(label->text(), label->fontSize() * node->pixelScale);
        EXPECT_GE(r.Size().x + 0.5f, text.x) << "its rectangle holds the text as the font lays it out";
        EXPECT_GE(r.min.x, lo.x);
        EXPECT_GE(r.min.y, lo.y);
        EXPECT_LE(r.max.x, hi.x);
        EXPECT_LE(r.max.y, hi.y);
        const Vec3 at = camera->WorldToScreen(hints->ContactPoint());
        const Vec2 mid = (r.min + r.max) * 0.5f;
        const float away = std::max(std::fabs(mid.x - at.x) - r.Size().x * 0.5f,
                                    std::fabs(mid.y - at.y) - r.Size().y * 0.5f);
        EXPECT_GT(away, 0.0f) << "not over the marker";
        EXPECT_LT(away, 0.1f * size.y) << "beside it";
        Release();
        Step(90);
    }
    EXPECT_GE(shown, 3) << "it shows where it can";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ThrowHintsLevel1, TheCubeTheThrowWillAbsorbIsLitUntilTheThrow) {
    const Rgba before = ColourOf("Cube 1/Cube");
    Aim({0.8f, 0, 1.8f}); // through cube 1
    ASSERT_NE(hints->Target(), nullptr);
    EXPECT_EQ(hints->Target()->cubeTypes.Value, 1);
    EXPECT_NE(ColourOf("Cube 1/Cube"), before) << "lit";
    // Aimed away, the light goes out.
    Aim({-0.8f, 0, -0.9f});
    EXPECT_EQ(hints->Target(), nullptr);
    EXPECT_EQ(ColourOf("Cube 1/Cube"), before);
    Release();
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
