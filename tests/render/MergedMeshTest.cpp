// A ground of many pieces drawn as one merged mesh while its pieces stand: which faces the
// mesh keeps, and which pieces the render system merges or draws on their own, frame by frame.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/MergedMeshGroup.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/SceneRenderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sc {
namespace {

// Faces (quads) of a merged mesh whose normal is `n`.
int FacesFacing(const MeshData& m, Vec3 n) {
    int count = 0;
    for (std::size_t q = 0; q < m.positions.size(); q += 4)
        count += m.normals[q] == n;
    return count;
}

struct MergeCase {
    const char* what;
    std::vector<MergedBox> boxes;
    int faces; // faces the merged mesh keeps
};

TEST(MergedBoxes, FacesPressedTogetherAreLeftOutAndTheRestWindOutwards) {
    const Rgba c{0.4f, 0.6f, 0.4f, 1};
    // A piece 0.9333 wide, as level data places them: neighbours' edges differ in the last bits.
    auto piece = [&](float x, float z) {
        return MergedBox{{x - 0.46665f, -1, z - 0.5f}, {x + 0.46665f, 0, z + 0.5f}, c};
    };
    const MergeCase cases[] = {
        {"one box", {piece(0, 0)}, 6},
        {"two side by side", {piece(0, 0), piece(0.9333f, 0)}, 10},
        {"a gap between", {{{0, 0, 0}, {1, 1, 1}, c}, {{1.01f, 0, 0}, {2, 1, 1}, c}}, 12},
        {"touching over a smaller face", {{{0, 0, 0}, {1, 1, 1}, c}, {{1, 0, 0}, {2, 0.5f, 1}, c}}, 12},
        {"one inside the other's place", {piece(0, 0), piece(0, 0)}, 12},
        {"a 3 x 4 slab", {}, 3 * 4 * 2 + 2 * (3 + 4)},
    };
    for (const MergeCase& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<MergedBox> boxes = k.boxes;
        if (boxes.empty())
            for (int x = 0; x < 3; ++x)
                for (int z = 0; z < 4; ++z)
                    boxes.push_back(piece(static_cast<float>(x) * 0.9333f, static_cast<float>(z)));
        MeshData m;
        BuildMergedBoxes(boxes, m);
        EXPECT_FALSE(m.doubleSided);
        ASSERT_EQ(m.positions.size(), static_cast<std::size_t>(k.faces) * 4);
        ASSERT_EQ(m.indices.size(), static_cast<std::size_t>(k.faces) * 6);
        ASSERT_EQ(m.colors.size(), m.positions.size());
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                 d = m.positions[m.indices[t + 2]];
            EXPECT_GT(Vec3::Dot(Vec3::Cross(b - a, d - a), m.normals[m.indices[t]]), 0)
                << "triangle " << t / 3;
        }
    }

    // A slab keeps every top and bottom, and only its rim of sides.
    std::vector<MergedBox> slab;
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 4; ++z)
            slab.push_back(piece(static_cast<float>(x) * 0.9333f, static_cast<float>(z)));
    slab[5].color = Rgba::Red();
    MeshData m;
    BuildMergedBoxes(slab, m);
    EXPECT_EQ(FacesFacing(m, Vec3::Up()), 12);
    EXPECT_EQ(FacesFacing(m, Vec3::Down()), 12);
    EXPECT_EQ(FacesFacing(m, Vec3::Right()), 4);
    EXPECT_EQ(FacesFacing(m, Vec3::Forward()), 3);
    // Each piece keeps its colour, on its own corners.
    EXPECT_EQ(std::count(m.colors.begin(), m.colors.end(), Rgba::Red()), 2 * 4);
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        if (m.colors[i] == Rgba::Red()) {
            EXPECT_NEAR(m.positions[i].x, 0.9333f, 0.47f);
            EXPECT_NEAR(m.positions[i].z, 1.0f, 0.51f);
        }
}

TEST(MergedBoxes, OnlyMatricesThatMoveAndScaleAlongTheAxesGiveABox) {
    Vec3 lo, hi;
    ASSERT_TRUE(AxisAlignedBox(Mat4::TRS({1, -0.5f, 3}, Quat::Identity(), {0.9333f, 1, 1.0833f}), lo, hi));
    EXPECT_NEAR(lo.x, 1 - 0.46665f, 1e-6f);
    EXPECT_NEAR(hi.z, 3 + 0.54165f, 1e-6f);
    EXPECT_EQ(lo.y, -1.0f);
    // Mirrored on an axis: the same box.
    ASSERT_TRUE(AxisAlignedBox(Mat4::TRS({0, 0, 0}, Quat::Identity(), {-2, 1, 1}), lo, hi));
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(hi.x, 1.0f);
    EXPECT_FALSE(AxisAlignedBox(Mat4::TRS({0, 0, 0}, Quat::FromEuler(0, 10, 0), {1, 1, 1}), lo, hi));
    EXPECT_FALSE(AxisAlignedBox(Mat4::TRS({0, 0, 0}, Quat::FromEuler(0, 90, 0), {1, 1, 2}), lo, hi));
    EXPECT_FALSE(AxisAlignedBox(Mat4::Translate({std::nanf(""), 0, 0}), lo, hi));
}

class MergedGround : public ::testing::Test {
protected:
    void SetUp() override {
        ground = &SceneObject::Create("Ground");
        group = &ground->Add<MergedMeshGroup>();
        grass = Material::Create("grass", {0.4f, 0.6f, 0.4f, 1});
        grass->SetFloat("pattern", 0.07f);
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 3; ++x) {
                auto& p = SceneObject::Create("Piece", &ground->transform());
                p.transform().SetLocalPosition({static_cast<float>(x) - 1, -0.5f, static_cast<float>(z)});
                auto& r = p.Add<MeshRenderer>();
                r.SetSharedMaterial(grass.get());
                r.SetCastShadows(false);
                pieces.push_back(&r);
            }
        auto& player = SceneObject::Create("Player");
        player.transform().SetPosition({0, 0.5f, 0});
        player.Add<MeshRenderer>().SetSharedMaterial(Material::Create("yellow", {1, 0.8f, 0, 1}));
    }
    RenderFrame& Collect() {
        RenderSystem::Get().Collect(frame, {540, 960});
        return frame;
    }
    // Frames enough for what stands now to merge.
    void Settle() {
        for (std::uint32_t i = 0; i < MergedMeshGroup::kStillFrames; ++i)
            Collect();
    }
    // Instances of the frame drawn from meshes other than the built-in ones.
    std::vector<const MeshInstance*> Merged() const {
        std::vector<const MeshInstance*> out;
        for (const MeshInstance& mi : frame.meshes)
            if (mi.mesh > meshes::kSpikes) out.push_back(&mi);
        return out;
    }
    const MeshData& MergedMesh() const { return *frame.library->Get(Merged().at(0)->mesh); }
    bool DrawnOnItsOwnAt(Vec3 p) const {
        return std::any_of(frame.meshes.begin(), frame.meshes.end(), [&](const MeshInstance& mi) {
            return mi.mesh == meshes::kCube && Vec3::Distance(mi.world.Translation(), p) < 1e-5f;
        });
    }

    Runner runner;
    RenderFrame frame;
    SceneObject* ground = nullptr;
    MergedMeshGroup* group = nullptr;
    std::shared_ptr<Material> grass;
    std::vector<MeshRenderer*> pieces;
};

TEST_F(MergedGround, StandingPiecesMergeAndAPieceLetGoIsDrawnWhereItFalls) {
    // Until the pieces have stood for a few frames, all are drawn on their own.
    for (std::uint32_t i = 0; i < MergedMeshGroup::kStillFrames; ++i) {
        EXPECT_EQ(Collect().meshes.size(), 13u);
        EXPECT_TRUE(Merged().empty());
    }

    // From then on, one merged mesh in place of the twelve, with their look.
    Collect();
    ASSERT_EQ(Merged().size(), 1u);
    EXPECT_EQ(frame.meshes.size(), 2u);
    EXPECT_EQ(group->mergedCount(), 12u);
    const MeshInstance& merged = *Merged()[0];
    EXPECT_FLOAT_EQ(merged.pattern, 0.07f);
    EXPECT_FALSE(merged.castShadows);
    EXPECT_EQ(merged.color, Rgba::White());
    EXPECT_EQ(MergedMesh().positions.size(), (12u * 2 + 2 * (3 + 4)) * 4);
    EXPECT_EQ(MergedMesh().colors.front(), grass->color());
    const std::uint64_t built = group->rebuilds();

    // Nothing changed: the mesh is not rebuilt.
    Collect();
    EXPECT_EQ(group->rebuilds(), built);

    // A piece let go leaves the merged mesh and is drawn where it falls, frame after frame;
    // while it keeps falling the merged mesh stays as it is, frames in which physics takes
    // no step (the piece keeps its place for a frame or two) included.
    Transform& falling = pieces[4]->transform();
    for (int step = 1; step <= 6; ++step) {
        falling.SetLocalPosition({0, -0.5f - 0.3f * static_cast<float>(step), 1});
        for (int frames = 0; frames < 1 + step % 3; ++frames) {
            Collect();
            EXPECT_TRUE(DrawnOnItsOwnAt(falling.position())) << "step " << step;
            EXPECT_EQ(group->mergedCount(), 11u);
        }
    }
    EXPECT_EQ(group->rebuilds(), built + 1);
    // Its neighbours' sides that faced it are in the mesh now: the hole has walls.
    EXPECT_EQ(MergedMesh().positions.size(), (11u * 2 + 2 * (3 + 4) + 4) * 4);

    // Landed and still again: back in the merged mesh, at its new place.
    Settle();
    EXPECT_EQ(group->mergedCount(), 12u);
    EXPECT_FALSE(DrawnOnItsOwnAt(falling.position()));
}

TEST_F(MergedGround, RecolouredSwitchedOffAndUnmergeablePiecesShowAsTheyAre) {
    Settle();
    Collect();
    ASSERT_EQ(group->mergedCount(), 12u);

    // A warning tint on one piece: rebuilt once, with the tint on that piece's corners.
    const Rgba warning{1, 0.35f, 0.1f, 1};
    pieces[7]->material().SetColor(warning);
    const std::uint64_t before = group->rebuilds();
    Collect();
    Collect();
    EXPECT_EQ(group->rebuilds(), before + 1);
    EXPECT_EQ(group->mergedCount(), 12u);
    EXPECT_EQ(std::count(MergedMesh().colors.begin(), MergedMesh().colors.end(), warning), 2 * 4);

    // Switched off: gone from the picture.
    pieces[0]->sceneObject().SetActive(false);
    Collect();
    EXPECT_EQ(group->mergedCount(), 11u);
    EXPECT_FALSE(DrawnOnItsOwnAt(pieces[0]->transform().position()));

    // What the merged mesh cannot show keeps being drawn on its own: a see-through piece, a
    // turned one, another mesh, a silhouette.
    pieces[1]->material().SetColor({1, 1, 1, 0.5f});
    pieces[2]->transform().SetLocalRotation(Quat::FromEuler(0, 30, 0));
    pieces[3]->SetMesh("sphere");
    pieces[5]->SetOutline({1, 1, 1, 1}, 0.05f);
    Settle();
    Collect();
    EXPECT_EQ(group->mergedCount(), 7u);
    EXPECT_EQ(frame.meshes.size(), 1u + 1u + 4u);
    EXPECT_TRUE(DrawnOnItsOwnAt(pieces[5]->transform().position()));

    // Pieces of another pattern or shadow setting go into a second merged mesh.
    pieces[6]->SetCastShadows(true);
    Collect();
    ASSERT_EQ(Merged().size(), 2u);
    EXPECT_EQ(group->mergedCount(), 7u);
}

TEST_F(MergedGround, AGroupThatGoesDrawsItsPiecesOnTheirOwnAndHandsItsMeshOn) {
    Settle();
    Collect();
    ASSERT_EQ(Merged().size(), 1u);
    const MeshId mesh = Merged()[0]->mesh;
    const std::size_t library = MeshLibrary::Of(runner).Count();

    group->SetEnabled(false);
    Collect();
    EXPECT_TRUE(Merged().empty());
    EXPECT_EQ(frame.meshes.size(), 13u);
    EXPECT_TRUE(MeshLibrary::Of(runner).Get(mesh)->positions.empty());

    // A group made after it (the level loaded again) takes the freed mesh: the library does
    // not grow with every load.
    DestroyNow(group);
    auto& again = ground->Add<MergedMeshGroup>();
    Collect();
    ASSERT_EQ(Merged().size(), 1u);
    EXPECT_EQ(Merged()[0]->mesh, mesh);
    EXPECT_EQ(MeshLibrary::Of(runner).Count(), library);
    EXPECT_EQ(again.mergedCount(), 12u);
}

} // namespace
} // namespace sc
