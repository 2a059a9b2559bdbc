// Mesh data and the mesh library: the built-in shapes (cube, plane, quad, sphere) and the
// meshes that scene files give as vertex lists, each known by a small integer id.
//
// Meshes are CPU-side only here; a backend uploads a mesh the first time a frame names it
// (and again when its revision changes). Triangles are wound so that the cross product of
// their edges (b - a) x (c - a) points along the outward normal.
#pragma once

#include "platform/core/Math.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class Runner;
using MeshId = std::uint32_t;

/// Ids of the built-in meshes, fixed so that scene data and code can name them directly.
namespace meshes {
constexpr MeshId kCube = 0;   ///< 1 x 1 x 1, centred on the origin.
constexpr MeshId kPlane = 1;  ///< 10 x 10 in x-z, facing +y, centred on the origin.
constexpr MeshId kQuad = 2;   ///< 1 x 1 in x-y, facing -z (towards a camera looking along +z).
constexpr MeshId kSphere = 3; ///< Radius 0.5, centred on the origin.
constexpr MeshId kSpikes = 4; ///< A ball bristling with cones, within radius 0.5: a hazard.
constexpr MeshId kInvalid = 0xffffffffu;
} // namespace meshes

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;          ///< One per position.
    std::vector<std::uint32_t> indices; ///< Three per triangle.
    /// One per position, multiplying the instance's colour; empty: white. Meshes the engine
    /// builds from many pieces (a merged ground) carry their pieces' colours here.
    std::vector<Rgba> colors;
    bool doubleSided = false;   ///< Drawn from both sides (no back-face culling).
    std::uint32_t revision = 0; ///< Bumped by the library on every change.
};

class MeshLibrary {
public:
    /// A library holding the built-in meshes.
    MeshLibrary();

    /// The library of `runner`, that its components and scene files register meshes in: made
    /// with the built-in meshes on first use, and gone with the runner.
    static MeshLibrary& Of(Runner& runner);

    /// Registers a mesh from a vertex list. Empty `indices` means consecutive triples; empty
    /// `normals` means flat normals per triangle (the vertices are then unshared). The mesh
    /// is drawn double-sided because the winding of hand-written data is not trusted.
    /// Replaces an existing mesh of the same name. Throws std::invalid_argument on indices
    /// out of range or a count that is not a multiple of three.
    MeshId Add(std::string_view name, std::vector<Vec3> positions, std::vector<std::uint32_t> indices = {},
               std::vector<Vec3> normals = {});
    /// Adds or replaces (keeping its id) a mesh the engine built itself, as it is given: its
    /// winding is trusted, so it is drawn single-sided unless it says otherwise. `colors`
    /// must be empty or hold one per position; indices must be in range (checked: throws
    /// std::invalid_argument).
    MeshId Put(std::string_view name, MeshData data);
    /// Id of the mesh called `name` ("cube", "plane", "quad", "sphere", "spikes" or a registered one);
    /// meshes::kInvalid when unknown.
    MeshId Find(std::string_view name) const;
    /// The mesh with this id, or nullptr for an unknown id.
    const MeshData* Get(MeshId id) const;
    const std::string& Name(MeshId id) const;
    std::size_t Count() const { return meshes_.size(); }

    /// A mesh for the engine to build into (a merged ground), under a name no scene file gives:
    /// one released before when there is one (so the library does not grow with every level
    /// load), else a new one; it starts empty. Fill it with Replace.
    MeshId TakeBuilt();
    /// Gives the mesh's data, as Put does by name (checked alike); keeps its id.
    void Replace(MeshId id, MeshData data);
    /// Empties a mesh taken with TakeBuilt and hands it to the next taker.
    void ReleaseBuilt(MeshId id);

private:
    std::vector<MeshData> meshes_;
    std::vector<std::string> names_;
    std::uint32_t built_ = 0;           // meshes TakeBuilt has made
    std::vector<MeshId> releasedBuilt_; // released, for the next TakeBuilt
};

/// Builders of the built-in shapes, exposed for tests and for custom variants.
MeshData MakeCubeMesh();
MeshData MakePlaneMesh();
MeshData MakeQuadMesh();
MeshData MakeSphereMesh(int slices = 24, int stacks = 16);
MeshData MakeSpikesMesh();

} // namespace sc
