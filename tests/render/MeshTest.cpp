/*
 * Checks MeshLibrary through its public calls: Add takes a vertex list under a name and returns an
 * id, Find turns a name into that id, and Get gives the mesh data that the checks read. The tests
 * cover the built-in shapes, then custom lists, then lists that Add refuses. Each test makes its
 * own library, so the ids and revisions it expects don't depend on the other tests.
 */
#include "platform/render/Mesh.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sc {
namespace {

struct ShapeCase {
    MeshId id;
    const char* name;
    Vec3 boundsMin, boundsMax;
};

// Every built-in triangle must wind with its outward normal (the backend culls by it), its
// vertex normals must agree, and the shape must have its documented extent.
TEST(Mesh, BuiltInShapesWindOutwardsWithinTheirBounds) {
    MeshLibrary lib;
    const ShapeCase cases[] = {
        {meshes::kCube, "cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {meshes::kPlane, "plane", {-5, 0, -5}, {5, 0, 5}},
        {meshes::kQuad, "quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {meshes::kSphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {meshes::kSpikes, "spikes", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lib.Find(c.name), c.id);
        const MeshData* m = lib.Get(c.id);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->doubleSided);
        ASSERT_EQ(m->normals.size(), m->positions.size());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        // Starts inside out, so the first vertex replaces both corners; a mesh without vertices
        // fails the bounds checks below.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (Vec3 p : m->positions) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.boundsMin[k], 1e-5f);
            EXPECT_NEAR(hi[k], c.boundsMax[k], 1e-5f);
        }
        for (std::size_t t = 0; t < m->indices.size(); t += 3) {
            std::uint32_t i0 = m->indices[t], i1 = m->indices[t + 1], i2 = m->indices[t + 2];
            Vec3 a = m->positions[i0], b = m->positions[i1], cc = m->positions[i2];
            Vec3 face = Vec3::Cross(b - a, cc - a);
            // The cross product is twice the triangle's area long; at zero it has no direction,
            // and the winding checks below would mean nothing.
            ASSERT_GT(face.Length(), 0) << "degenerate triangle " << t / 3;
            Vec3 n = m->normals[i0] + m->normals[i1] + m->normals[i2];
            EXPECT_GT(Vec3::Dot(face, n), 0) << "triangle " << t / 3 << " winds against its normals";
            // Catches winding and normals that are both flipped, which agree with each other and
            // pass the check above. It needs a solid around the origin: the plane and quad contain
            // the origin, so their dot product would be 0, and their normals are pinned after the
            // loop instead.
            if (c.id == meshes::kCube || c.id == meshes::kSphere || c.id == meshes::kSpikes) {
                Vec3 centroid = (a + b + cc) / 3.0f;
                EXPECT_GT(Vec3::Dot(face, centroid), 0) << "triangle " << t / 3 << " faces inwards";
            }
        }
    }
    EXPECT_EQ(lib.Get(meshes::kQuad)->normals[0], (Vec3{0, 0, -1}));
    EXPECT_EQ(lib.Get(meshes::kPlane)->normals[0], (Vec3{0, 1, 0}));
}

TEST(Mesh, CustomVertexListGetsFlatNormalsAndReplacesByName) {
    MeshLibrary lib;
    std::vector<Vec3> tri{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    MeshId id = lib.Add("wedge", tri);
    EXPECT_EQ(id, meshes::kSpikes + 1); // after the built-in shapes
    EXPECT_EQ(lib.Find("wedge"), id);
    EXPECT_EQ(lib.Name(id), "wedge");
    const MeshData* m = lib.Get(id);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->doubleSided);
    ASSERT_EQ(m->indices.size(), 3u);
    // (0,1,0) x (1,0,0) = (0,0,-1)
    EXPECT_EQ(m->normals[0], (Vec3{0, 0, -1}));

    // Shared vertices with indices: the flat normals unshare them per triangle.
    MeshId square = lib.Add("square", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3});
    // Four shared corners become 2 x 3 = 6. Entry 5 is the last corner of triangle 0, 2, 3, whose
    // normal is (1,0,1) x (1,0,0) = (0,1,0).
    EXPECT_EQ(lib.Get(square)->positions.size(), 6u);
    EXPECT_EQ(lib.Get(square)->normals[5], (Vec3{0, 1, 0}));

    std::uint32_t before = lib.Get(id)->revision;
    // The same corners in the opposite order: the id stays, and the normal flips to (1,0,0) x
    // (0,1,0) = (0,0,1).
    EXPECT_EQ(lib.Add("wedge", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), id);
    EXPECT_EQ(lib.Get(id)->revision, before + 1);
    EXPECT_EQ(lib.Get(id)->normals[0], (Vec3{0, 0, 1}));
    EXPECT_EQ(lib.Find("nothing"), meshes::kInvalid);
    EXPECT_EQ(lib.Get(99), nullptr);
}

TEST(Mesh, MalformedVertexListsAreRefused) {
    MeshLibrary lib;
    EXPECT_THROW(lib.Add("two", {{0, 0, 0}, {1, 0, 0}}), std::invalid_argument);
    // Index 3 is one past the last of three vertices.
    EXPECT_THROW(lib.Add("range", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}), std::invalid_argument);
    EXPECT_THROW(lib.Add("normals", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 0, 1}}),
                 std::invalid_argument);
    // A refused list must not leave its name behind.
    EXPECT_EQ(lib.Find("range"), meshes::kInvalid);
}

} // namespace
} // namespace sc
