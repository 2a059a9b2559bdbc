// A ground of pieces drawn through the GL backend as one merged mesh shows the picture its
// pieces drawn one by one show, before and after a piece is let go.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/MergedMeshGroup.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace sc {
namespace {

constexpr int kW = 270, kH = 480;

class MergedGroundGl : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<Window>(WindowOptions::Offscreen(kW, kH));
        backend = std::make_unique<GlRenderBackend>(*window);

        auto& cam = SceneObject::Create("Camera");
        cam.transform().SetPosition({0, 9, -7});
        cam.transform().SetRotation(Quat::FromEuler(50, 0, 0));
        camera = &cam.Add<Camera>();
        camera->SetPrimary(true);
        camera->SetBackgroundColor({0.2f, 0.3f, 0.9f, 1});

        auto& ground = SceneObject::Create("Ground");
        group = &ground.Add<MergedMeshGroup>();
        auto light = Material::Create("light", {0.42f, 0.62f, 0.45f, 1});
        auto dark = Material::Create("dark", {0.36f, 0.55f, 0.4f, 1});
        light->SetFloat("pattern", 0.07f);
        dark->SetFloat("pattern", 0.07f);
        materials = {light, dark};
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 5; ++x) {
                auto& p = SceneObject::Create("Piece", &ground.transform());
                p.transform().SetLocalPosition(
                    {(static_cast<float>(x) - 2) * 0.9333f, -0.5f, static_cast<float>(z) * 1.0833f - 2});
                p.transform().SetLocalScale({0.9333f, 1, 1.0833f});
                auto& r = p.Add<MeshRenderer>();
                r.SetSharedMaterial(((x + z) % 2 ? light : dark).get());
                r.SetCastShadows(false);
                pieces.push_back(&r);
            }
        auto& cube = SceneObject::Create("Cube");
        cube.transform().SetPosition({0.5f, 0.5f, 1});
        cube.Add<MeshRenderer>().SetSharedMaterial(Material::Create("yellow", {0.95f, 0.8f, 0.2f, 1}));
    }
    void TearDown() override {
        // Scene objects first: the backend and the window go after them.
        runner.reset();
        backend.reset();
        window.reset();
    }

    std::vector<std::uint8_t> Draw() {
        RenderScenes(*backend, {kW, kH});
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(backend->ReadPixels(rgba, w, h));
        return rgba;
    }
    // The picture with the pieces merged (drawn until they have stood long enough), and the
    // same picture with every piece drawn on its own.
    void DrawBothWays(std::vector<std::uint8_t>& merged, std::vector<std::uint8_t>& separate) {
        group->SetEnabled(true);
        for (std::uint32_t i = 0; i < MergedMeshGroup::kStillFrames; ++i)
            Draw();
        merged = Draw();
        EXPECT_GT(group->mergedCount(), 0u);
        group->SetEnabled(false);
        separate = Draw();
    }
    // Pixels where the two pictures differ by more than a shade in some channel.
    static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(int(a[i + k]) - int(b[i + k])) > 2) {
                    ++n;
                    break;
                }
        return n;
    }
    Rgba At(const std::vector<std::uint8_t>& rgba, Vec3 world) const {
        Vec3 s = camera->WorldToScreen(world);
        const std::size_t i = (static_cast<std::size_t>(s.y) * kW + static_cast<std::size_t>(s.x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderBackend> backend;
    std::unique_ptr<Runner> runner = std::make_unique<Runner>();
    Camera* camera = nullptr;
    MergedMeshGroup* group = nullptr;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<MeshRenderer*> pieces;
};

TEST_F(MergedGroundGl, TheMergedGroundLooksAsItsPiecesDoAndAPieceLetGoShowsWhereItFalls) {
    Screen::SetSize(kW, kH);
    std::vector<std::uint8_t> merged, separate;
    DrawBothWays(merged, separate);
    EXPECT_LE(Differing(merged, separate), 10);

    // A piece near the front is let go and tinted: it shows where it went (off the ground's
    // side, turning), its place in the ground is a hole to the sky below, and a piece after
    // it in line turns red in the merged mesh as it does on its own.
    MeshRenderer& piece = *pieces[7];
    const Vec3 place = piece.transform().position();
    const Vec3 fallen{3.3f, -0.3f, place.z};
    piece.transform().SetPosition(fallen);
    piece.transform().SetRotation(Quat::FromEuler(0, 0, 15));
    piece.material().SetColor({0.9f, 0.1f, 0.1f, 1});
    pieces[12]->material().SetColor({1, 0.35f, 0.1f, 1});
    DrawBothWays(merged, separate);
    EXPECT_LE(Differing(merged, separate), 10);
    const Rgba shown = At(merged, fallen + Vec3{0, 0.45f, 0});
    EXPECT_GT(shown.r, 0.5f);
    EXPECT_LT(shown.g, 0.3f);
    const Rgba hole = At(merged, place + Vec3{0, 0.5f, -0.4f}); // on the ground's top
    EXPECT_GT(hole.b, 0.6f) << "the sky below, through the hole";
    const Rgba tinted = At(merged, pieces[12]->transform().position() + Vec3{0, 0.5f, 0});
    EXPECT_GT(tinted.r, 0.6f);
    EXPECT_LT(tinted.b, 0.3f);
}

} // namespace
} // namespace sc
