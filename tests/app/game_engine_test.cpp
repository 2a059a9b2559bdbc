// The app's engine set-up joins modules that cannot see each other: mesh colliders take their
// points from the renderer's meshes in the engines it prepared, and only there.
#include "app/GameEngine.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/Renderers.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sc {
namespace {

/// Distance along the diagonal from (2, 2, 2) to a mesh collider on a sphere renderer at the
/// origin: the unit cube's corner is nearer than the sphere's surface.
float DiagonalReach(bool prepare) {
    Runner runner;
    if (prepare) PrepareGameEngine(runner);
    SceneObject& ball = SceneObject::Create("Ball");
    ball.Add<MeshRenderer>().SetMesh("sphere");
    ball.Add<MeshCollider>();
    runner.Step(0.02f);
    RayHit hit;
    const Vec3 from{2, 2, 2};
    EXPECT_TRUE(Physics::RayCast(from, Vec3{-1, -1, -1}.Normalized(), hit, 10.0f));
    return hit.distance;
}

TEST(GameEngine, MeshCollidersTakeTheRenderersMeshInThePreparedEngineOnly) {
    const float corner = std::sqrt(3.0f) * 1.5f; // to the unit cube's corner (0.5, 0.5, 0.5)
    const float surface = std::sqrt(3.0f) * 2.0f - 0.5f;
    EXPECT_NEAR(DiagonalReach(false), corner, 0.05f) << "without a source: the unit cube";
    EXPECT_NEAR(DiagonalReach(true), surface, 0.05f) << "the sphere the renderer draws";
    EXPECT_NEAR(DiagonalReach(false), corner, 0.05f) << "the source went with its engine";
}

TEST(GameEngine, TheMeshSourceReadsANamedMeshOrTheRenderersAndRefusesOthers) {
    Runner runner;
    SceneObject& plain = SceneObject::Create("Plain");
    std::vector<Vec3> points;
    EXPECT_TRUE(RendererMeshPoints(plain, "cube", points));
    EXPECT_EQ(points, MeshLibrary::Of(runner).Get(meshes::kCube)->positions);
    EXPECT_FALSE(RendererMeshPoints(plain, "", points)) << "no renderer to name the mesh";
    EXPECT_FALSE(RendererMeshPoints(plain, "no such mesh", points));
    plain.Add<MeshRenderer>().SetMesh("quad");
    EXPECT_TRUE(RendererMeshPoints(plain, "", points));
    EXPECT_EQ(points, MeshLibrary::Of(runner).Get(meshes::kQuad)->positions);
}

} // namespace
} // namespace sc
