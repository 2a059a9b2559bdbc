#include "platform/render/DrawList.hpp"
#include "platform/render/RenderBackend.hpp"

#include "tests/support/AllocationCounter.hpp"
#include "tests/support/TestFont.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sc {
namespace {

class DrawListTest : public ::testing::Test {
protected:
    DrawListTest() {
        frame.camera.position = {0, 0, -10};
        frame.camera.farClip = 100;
    }
    void Build() { builder.Build(frame, library, test::TestFont(), {540, 960}); }
    void AddMesh(MeshId mesh, Vec3 pos, Rgba c = {1, 0, 0, 1}) {
        frame.meshes.push_back({mesh, Mat4::Translate(pos), c});
    }
    void AddSprite(Vec3 pos, TextureId tex = textures::kWhite) {
        SpriteItem s;
        s.world = Mat4::Translate(pos);
        s.texture = tex;
        frame.sprites.push_back(s);
    }

    MeshLibrary library;
    RenderFrame frame;
    DrawListBuilder builder;
};

TEST_F(DrawListTest, OpaqueInstancesBatchByMeshWhateverTheirOrder) {
    for (int i = 0; i < 400; ++i)
        AddMesh(i % 3 == 0 ? meshes::kSphere : meshes::kCube, {float(i), 0, 0});
    AddMesh(77, {});
    Build();
    EXPECT_EQ(builder.stats.meshInstances, 400u);
    EXPECT_EQ(builder.stats.unknownMeshes, 1u);
    ASSERT_EQ(builder.meshBatches.size(), 2u);
    std::uint32_t total = 0;
    for (const MeshBatch& b : builder.meshBatches) {
        EXPECT_FALSE(b.blended);
        EXPECT_EQ(b.firstInstance, total);
        total += b.instanceCount;
        // Every instance of the batch is of the batch's mesh: sphere instances sit at x = 0 mod 3.
        for (std::uint32_t k = b.firstInstance; k < b.firstInstance + b.instanceCount; ++k) {
            int x = static_cast<int>(builder.instances[k].world[12]);
            EXPECT_EQ(x % 3 == 0, b.mesh == meshes::kSphere);
        }
    }
    EXPECT_EQ(total, 400u);
    EXPECT_EQ(builder.meshBatches[0].instanceCount, 266u); // cubes (id 0) first
}

// Patterned meshes and meshes that cast no shadow get batches of their own, so that each
// batch draws with the one program it needs and the shadow pass skips what casts nothing.
TEST_F(DrawListTest, PatternAndShadowCastingSplitBatchesOfOneMesh) {
    frame.light.shadows = true;
    for (int i = 0; i < 6; ++i) {
        MeshInstance mi{meshes::kCube, Mat4::Translate({float(i), 0, 0}), {1, 1, 1, 1}};
        mi.pattern = i % 3 == 0 ? 0.1f : 0.0f;
        mi.castShadows = i % 3 != 1;
        frame.meshes.push_back(mi);
    }
    Build();
    ASSERT_EQ(builder.meshBatches.size(), 3u);
    for (const MeshBatch& b : builder.meshBatches) {
        EXPECT_EQ(b.instanceCount, 2u);
        for (std::uint32_t k = b.firstInstance; k < b.firstInstance + b.instanceCount; ++k) {
            const int i = static_cast<int>(builder.instances[k].world[12]);
            EXPECT_EQ(b.pattern, i % 3 == 0);
            EXPECT_EQ(b.castShadows, i % 3 != 1);
            EXPECT_EQ(builder.instances[k].params[0], b.pattern ? 0.1f : 0.0f);
        }
    }
    EXPECT_EQ(builder.stats.shadowCasters, 4u);
}

// The light's box holds what casts shadows and nothing else: a huge floor that casts none
// does not dilute the map, and a blended mesh is left out.
TEST_F(DrawListTest, TheShadowBoxFitsTheCastersOnly) {
    frame.light.shadows = true;
    frame.light.direction = {0, -1, 0};
    MeshInstance floor{
        meshes::kCube, Mat4::TRS({0, -0.5f, 0}, Quat::Identity(), {500, 1, 500}), {1, 1, 1, 1}};
    floor.castShadows = false;
    frame.meshes.push_back(floor);
    AddMesh(meshes::kCube, {3, 1, 2});
    AddMesh(meshes::kCube, {-40, 1, 0}, {1, 1, 1, 0.5f});
    Build();
    ASSERT_TRUE(builder.shadows);
    EXPECT_EQ(builder.stats.shadowCasters, 1u);
    // The caster lies inside the box, and the box is a few units wide, not hundreds.
    Vec3 c = builder.lightViewProjection.MultiplyPoint({3, 1, 2});
    EXPECT_LT(std::fabs(c.x), 1.0f);
    EXPECT_LT(std::fabs(c.y), 1.0f);
    EXPECT_LT(std::fabs(c.z), 1.0f);
    EXPECT_LT(builder.ShadowTexelWorld(1), 10.0f);
    EXPECT_GT(std::fabs(builder.lightViewProjection.MultiplyPoint({-40, 1, 0}).x), 1.0f);
    // No casters, or shadows not asked for: no shadow pass.
    frame.meshes.resize(1);
    Build();
    EXPECT_FALSE(builder.shadows);
}

// What lies out of view and casts no shadow is left out of the batches; what reaches into the
// view by any corner stays, and so does a caster, whose shadow may fall into view.
TEST_F(DrawListTest, MeshesOutOfViewThatCastNoShadowAreLeftOut) {
    struct Case {
        const char* what;
        Vec3 position;
        Vec3 scale;
        bool casts;
        bool drawn;
    };
    // The camera stands at z = -10 looking along +z, 60 degrees high, seeing up to z = 90.
    const Case cases[] = {
        {"in front", {0, 0, 5}, {1, 1, 1}, false, true},
        {"behind the camera", {0, 0, -15}, {1, 1, 1}, false, false},
        {"past the far plane", {0, 0, 95}, {1, 1, 1}, false, false},
        {"far below the view", {0, -60, 5}, {1, 1, 1}, false, false},
        {"off to the side, reaching in", {0, -13, 5}, {1, 10, 1}, false, true},
        {"straddling the camera", {0, 0, -10}, {4, 4, 4}, false, true},
        {"a caster far below", {0, -60, 5}, {1, 1, 1}, true, true},
    };
    frame.light.shadows = true;
    for (const Case& c : cases) {
        MeshInstance mi{meshes::kCube, Mat4::TRS(c.position, Quat::Identity(), c.scale), {1, 1, 1, 1}};
        mi.castShadows = c.casts;
        frame.meshes.push_back(mi);
    }
    Build();
    std::uint32_t drawn = 0;
    for (const Case& c : cases) {
        bool found = false;
        for (const MeshBatch& b : builder.meshBatches)
            for (std::uint32_t k = b.firstInstance; k < b.firstInstance + b.instanceCount; ++k)
                found = found || (builder.instances[k].world[13] == c.position.y &&
                                  builder.instances[k].world[14] == c.position.z &&
                                  builder.instances[k].world[5] == c.scale.y && b.castShadows == c.casts);
        EXPECT_EQ(found, c.drawn) << c.what;
        drawn += c.drawn;
    }
    EXPECT_EQ(builder.stats.meshInstances, drawn);
    EXPECT_EQ(builder.stats.culled, static_cast<std::uint32_t>(std::size(cases)) - drawn);
    EXPECT_EQ(builder.stats.shadowCasters, 1u);
}

// A silhouette is the mesh grown by the width on each side, whatever the mesh's own scale.
// Across and along, the shell grows by the width on both sides; up, only above: its lower
// face stays (a hair above) where the mesh's is, so that the ground the mesh stands on never
// covers the outline's far side.
TEST_F(DrawListTest, OutlinesGrowEachAxisByTheWidthAndStandOnTheMeshsBase) {
    MeshInstance mi{meshes::kCube, Mat4::TRS({1, 2, 3}, Quat::Identity(), {2, 1, 4}), {1, 0, 0, 1}};
    mi.outlineColor = {1, 1, 1, 1};
    mi.outlineWidth = 0.25f;
    frame.meshes.push_back(mi);
    MeshInstance plain = mi;
    plain.outlineColor.a = 0;
    frame.meshes.push_back(plain);
    Build();
    ASSERT_EQ(builder.outlineBatches.size(), 1u);
    const InstanceData& o = builder.instances[builder.outlineBatches[0].firstInstance];
    EXPECT_FLOAT_EQ(o.world[0], 2.5f);
    EXPECT_FLOAT_EQ(o.world[5], 1.25f);
    EXPECT_FLOAT_EQ(o.world[10], 4.5f);
    EXPECT_FLOAT_EQ(o.world[12], 1.0f);
    EXPECT_FLOAT_EQ(o.world[14], 3.0f);
    // The mesh spans 1.5 to 2.5 in height; the shell 1.5 (and a hair) to 2.75.
    EXPECT_NEAR(o.world[13] - 0.5f * o.world[5], 1.5f, 0.01f);
    EXPECT_GT(o.world[13] - 0.5f * o.world[5], 1.5f);
    EXPECT_NEAR(o.world[13] + 0.5f * o.world[5], 2.75f, 0.01f);
    EXPECT_EQ(o.params[1], 1.0f); // unlit
    EXPECT_EQ(builder.stats.outlines, 1u);
}

// Overlay lines keep their width in pixels at any distance: a ribbon twice as far away is
// twice as wide in the world.
TEST_F(DrawListTest, DebugLinesAreRibbonsOfAConstantPixelWidth) {
    frame.debugOverlay = true;
    frame.debugLines.push_back({{-1, 0, 0}, {1, 0, 0}, Rgba::White()});
    frame.debugLines.push_back({{-1, 0, 10}, {1, 0, 10}, Rgba::White()});
    Build();
    ASSERT_EQ(builder.debugVertices.size(), 12u);
    auto width = [&](std::size_t first) {
        const BlendVertex& a = builder.debugVertices[first];
        const BlendVertex& b = builder.debugVertices[first + 1];
        return Vec3::Distance({a.x, a.y, a.z}, {b.x, b.y, b.z});
    };
    EXPECT_NEAR(width(6) / width(0), 2.0f, 1e-3f);
    // Near 2.5 pixels on a 960-pixel-high view of 60 degrees, 10 units away.
    EXPECT_NEAR(width(0), 2.5f * 10 * 2 * std::tan(30 * kDeg2Rad) / 960, 1e-4f);
}

// Nearest first within a mesh's draw, so that the depth test spares what lies behind.
TEST_F(DrawListTest, OpaqueInstancesOfAMeshAreDrawnNearestFirst) {
    for (float z : {20.0f, 5.0f, 40.0f, 10.0f})
        AddMesh(meshes::kCube, {0, 0, z});
    AddMesh(meshes::kSphere, {0, 0, 1});
    Build();
    ASSERT_EQ(builder.meshBatches.size(), 2u);
    std::vector<float> cubes;
    for (std::uint32_t k = 0; k < builder.meshBatches[0].instanceCount; ++k)
        cubes.push_back(builder.instances[builder.meshBatches[0].firstInstance + k].world[14]);
    EXPECT_EQ(cubes, (std::vector<float>{5, 10, 20, 40}));
}

TEST_F(DrawListTest, BlendedMeshesFollowOpaqueOnesFarthestFirst) {
    AddMesh(meshes::kCube, {0, 0, 5}, {0, 1, 0, 0.5f});
    AddMesh(meshes::kCube, {0, 0, 0}, {1, 0, 0, 1});
    AddMesh(meshes::kCube, {0, 0, 20}, {0, 0, 1, 0.5f});
    AddMesh(meshes::kSphere, {0, 0, 10}, {1, 1, 0, 0.5f});
    Build();
    ASSERT_EQ(builder.meshBatches.size(), 4u);
    EXPECT_FALSE(builder.meshBatches[0].blended);
    float lastZ = 1e9f;
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(builder.meshBatches[i].blended);
        float z = builder.instances[builder.meshBatches[i].firstInstance].world[14];
        EXPECT_LT(z, lastZ);
        lastZ = z;
    }
    EXPECT_EQ(builder.meshBatches[2].mesh, meshes::kSphere);
}

TEST_F(DrawListTest, BlendedWorldItemsSortFarthestFirstAndMergeByTexture) {
    AddSprite({0, 0, 2}, textures::kCircle);
    AddSprite({0, 0, 30}, textures::kCircle);
    AddSprite({0, 0, 10}, textures::kWhite);
    AddSprite({0, 0, 20}, textures::kCircle);
    Build();
    EXPECT_EQ(builder.stats.blendedItems, 4u);
    ASSERT_EQ(builder.worldVertices.size(), 24u);
    float lastZ = 1e9f;
    for (std::size_t q = 0; q < 4; ++q) {
        float z = builder.worldVertices[q * 6].z;
        EXPECT_LT(z, lastZ);
        lastZ = z;
    }
    // 30 and 20 share the circle; 10 is white; 2 is a circle again.
    ASSERT_EQ(builder.worldBatches.size(), 3u);
    EXPECT_EQ(builder.worldBatches[0].vertexCount, 12u);
    EXPECT_EQ(builder.worldBatches[1].texture, textures::kWhite);
}

TEST_F(DrawListTest, LineRibbonsInterpolateWidthAndColourAlongTheLength) {
    Vec3 pts[] = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}};
    LineItem& l = frame.AddLine(pts, 3);
    l.startWidth = 0.2f;
    l.endWidth = 1.0f;
    l.startColor = {1, 0, 0, 1};
    l.endColor = {0, 0, 1, 1};
    Build();
    ASSERT_EQ(builder.worldVertices.size(), 12u); // two segments of two triangles
    auto pos = [](const BlendVertex& v) { return Vec3{v.x, v.y, v.z}; };
    // Segment quads are prevL, left, right, prevR: vertex 0 and 5 span the start point.
    EXPECT_NEAR(Vec3::Distance(pos(builder.worldVertices[0]), pos(builder.worldVertices[5])), 0.2f, 1e-4f);
    // The middle point lies at a quarter of the length.
    EXPECT_NEAR(Vec3::Distance(pos(builder.worldVertices[1]), pos(builder.worldVertices[2])), 0.4f, 1e-4f);
    EXPECT_NEAR(Vec3::Distance(pos(builder.worldVertices[7]), pos(builder.worldVertices[8])), 1.0f, 1e-4f);
    EXPECT_EQ(builder.worldVertices[0].rgba[0], 255);
    EXPECT_EQ(builder.worldVertices[7].rgba[2], 255);
    EXPECT_EQ(builder.worldVertices[1].rgba[0], 191); // 3/4 red at a quarter of the way
    // The ribbon faces the camera (on -z): it spreads across y.
    EXPECT_NEAR(builder.worldVertices[0].x, 0, 1e-5f);
}

// A dashed line shows its dashes, from its start, across its points, and nothing in the gaps.
TEST_F(DrawListTest, DashedLinesDrawOnlyTheirDashesAlongTheLength) {
    Vec3 pts[] = {{0, 0, 0}, {2.5f, 0, 0}, {10, 0, 0}};
    LineItem& l = frame.AddLine(pts, 3);
    l.startWidth = l.endWidth = 0.2f;
    l.startColor = l.endColor = {1, 1, 1, 1};
    l.dash = 1;
    l.gap = 1;
    Build();
    // Dashes [0, 1], [2, 2.5] + [2.5, 3], [4, 5], [6, 7], [8, 9]: six quads.
    ASSERT_EQ(builder.worldVertices.size(), 36u);
    std::vector<std::pair<float, float>> spans;
    for (std::size_t q = 0; q < builder.worldVertices.size(); q += 6) {
        float lo = 1e9f, hi = -1e9f;
        for (std::size_t k = q; k < q + 6; ++k) {
            lo = std::min(lo, builder.worldVertices[k].x);
            hi = std::max(hi, builder.worldVertices[k].x);
        }
        spans.push_back({lo, hi});
    }
    const std::vector<std::pair<float, float>> dashes{{0, 1}, {2, 2.5f}, {2.5f, 3}, {4, 5}, {6, 7}, {8, 9}};
    ASSERT_EQ(spans.size(), dashes.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_NEAR(spans[i].first, dashes[i].first, 1e-4f) << "dash " << i;
        EXPECT_NEAR(spans[i].second, dashes[i].second, 1e-4f) << "dash " << i;
    }

    struct Pattern {
        float dash, gap;
        std::size_t most; // vertices
    };
    for (Pattern p : {Pattern{1, 0, 12}, Pattern{0, 1, 12}, Pattern{1e-6f, 1e-6f, 2048 * 6 + 12}}) {
        SCOPED_TRACE(testing::Message() << "dash " << p.dash << ", gap " << p.gap);
        frame.lines[0].dash = p.dash;
        frame.lines[0].gap = p.gap;
        Build();
        EXPECT_LE(builder.worldVertices.size(), p.most);
        EXPECT_GT(builder.worldVertices.size(), 0u);
    }
}

TEST_F(DrawListTest, DegenerateLinesDrawNothingOrStayFinite) {
    Vec3 one{1, 1, 1};
    frame.AddLine(&one, 1);
    std::vector<Vec3> still(30, Vec3{2, 0, 0}); // a stroke held without moving
    frame.AddLine(still.data(), still.size());
    LineItem bad;
    bad.firstPoint = 100;
    bad.pointCount = 5;
    frame.lines.push_back(bad);
    Build();
    for (const BlendVertex& v : builder.worldVertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    EXPECT_EQ(builder.stats.blendedItems, 1u);
}

TEST_F(DrawListTest, DebugShapesOnlyWithTheOverlay) {
    frame.debugLines.push_back({{0, 0, 0}, {1, 0, 0}, Rgba::Black()});
    DebugShape box;
    frame.debugShapes.push_back(box);
    DebugShape sphere;
    sphere.kind = DebugShapeKind::Sphere;
    frame.debugShapes.push_back(sphere);
    DebugShape solid;
    solid.wire = false;
    solid.size = {2, 2, 2};
    frame.debugShapes.push_back(solid);
    Build();
    EXPECT_TRUE(builder.debugVertices.empty());
    EXPECT_TRUE(builder.debugMeshBatches.empty());
    frame.debugOverlay = true;
    Build();
    // Every line is a ribbon of two triangles: one line, a box's 12 edges, a sphere's three
    // circles of 32 segments.
    EXPECT_EQ(builder.debugVertices.size(), 6u * (1u + 12u + 3u * 32u));
    ASSERT_EQ(builder.debugMeshBatches.size(), 1u);
    EXPECT_EQ(builder.debugMeshBatches[0].mesh, meshes::kCube);
    EXPECT_EQ(builder.instances[builder.debugMeshBatches[0].firstInstance].world[0], 2.0f);
}

TEST_F(DrawListTest, UiKeepsItsOrderAndFillsImages) {
    auto rect = [&](Vec2 a, Vec2 b, float fill, FillDirection method) {
        UiItem r;
        r.min = a;
        r.max = b;
        r.filled = true;
        r.fillAmount = fill;
        r.fillDirection = method;
        frame.ui.push_back(r);
    };
    rect({0, 0}, {100, 50}, 0.5f, FillDirection::Across);
    UiItem label;
    label.kind = UiItem::Kind::Text;
    label.text = frame.AddString("12");
    label.min = {0, 0};
    label.max = {100, 50};
    frame.ui.push_back(label);
    rect({0, 0}, {100, 100}, 0.25f, FillDirection::Around);
    rect({0, 0}, {100, 100}, 0.0f, FillDirection::Up);
    Build();
    ASSERT_EQ(builder.uiBatches.size(), 3u);
    EXPECT_EQ(builder.uiBatches[0].texture, textures::kWhite);
    EXPECT_EQ(builder.uiBatches[1].texture, textures::kFont);
    EXPECT_EQ(builder.uiBatches[1].vertexCount, 12u);
    float maxX = 0;
    for (std::uint32_t i = 0; i < 6; ++i)
        maxX = std::max(maxX, builder.uiVertices[i].x);
    EXPECT_FLOAT_EQ(maxX, 50);
    // A quarter of a radial fill from the bottom, clockwise, covers the lower-left quarter.
    const VertexBatch& radial = builder.uiBatches[2];
    for (std::uint32_t i = radial.firstVertex; i < radial.firstVertex + radial.vertexCount; ++i) {
        EXPECT_LE(builder.uiVertices[i].x, 50.001f);
        EXPECT_LE(builder.uiVertices[i].y, 50.001f);
    }
    // The empty vertical fill drew nothing.
    EXPECT_EQ(radial.firstVertex + radial.vertexCount, builder.uiVertices.size());
}

TEST_F(DrawListTest, WarmFramesAllocateNothing) {
    for (int i = 0; i < 430; ++i)
        AddMesh(i < 400 ? meshes::kCube : meshes::kSphere, {float(i % 20), 0, 5});
    for (int i = 0; i < 200; ++i)
        AddSprite({float(i % 7), 0, float(i)});
    Vec3 pts[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}};
    for (int i = 0; i < 30; ++i) {
        TextItem t;
        t.text = frame.AddString(std::to_string(i));
        t.world = Mat4::Translate({float(i), 1, 5});
        frame.worldTexts.push_back(t);
    }
    frame.AddLine(pts, 3);
    frame.debugOverlay = true;
    frame.debugShapes.push_back({});
    NullRenderBackend backend({540, 960}, &library);
    backend.Render(frame);
    backend.Render(frame);
    EXPECT_EQ(test::CountAllocations([&] {
                  for (int i = 0; i < 5; ++i)
                      backend.Render(frame);
              }),
              0);
    EXPECT_EQ(backend.FrameCount(), 7u);
    EXPECT_EQ(backend.Stats().meshBatches, 2u);
    EXPECT_GT(backend.Stats().glyphs, 30u);
    EXPECT_FALSE(backend.Screenshot("/tmp/never.png"));
}

} // namespace
} // namespace sc
