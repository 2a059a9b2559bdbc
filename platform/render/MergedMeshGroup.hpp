// A group of mesh renderers drawn as one merged mesh while they stand still: a ground made
// of many boxes (pieces that break away one by one) costs about what one box of its size
// does, instead of a box per piece.
//
// Put on the parent of the pieces. Every frame the render system offers the group the
// renderers under it that have stood where they are for a few frames; those that can merge
// (opaque cubes turned with their axes along the world's, without a silhouette) go into the
// merged mesh, every other one is drawn on its own as before. The faces two pieces press
// together are left out, so a slab of pieces gives the rasterizer only the faces one can
// see. The mesh is rebuilt only in a frame in which what it holds changed: a piece let go
// (it moves, so it leaves the merged mesh and is drawn where it falls), a piece recoloured,
// one switched off or one added.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/RenderFrame.hpp"

#include <cstdint>
#include <vector>

namespace sc {

/// One box of a merged mesh: its world bounds and colour.
struct MergedBox {
    Vec3 min, max;
    Rgba color;
    bool operator==(const MergedBox&) const = default;
};

/// The merged mesh of `boxes` (flat normals, the boxes' colours per vertex, wound as the
/// cube mesh is), without the faces where two boxes meet face to face over the same
/// rectangle. Replaces what `out` held.
void BuildMergedBoxes(const std::vector<MergedBox>& boxes, MeshData& out);

/// The box an instance of the cube mesh fills, when its world matrix only scales and moves
/// it along the world axes (no turn, no skew) and is finite.
bool AxisAlignedBox(const Mat4& world, Vec3& min, Vec3& max);

class MergedMeshGroup final : public Component {
    SC_COMPONENT(MergedMeshGroup, Component)
public:
    static void Reflect(TypeBuilder<MergedMeshGroup>&) {}

    /// Drawn frames in a row a renderer must stand still for before it merges. Physics moves
    /// a falling piece only in frames that hold a fixed step, so a piece that falls may keep
    /// its place for a frame or two (three at 144 frames a second); merging it then would
    /// rebuild the mesh twice a fall.
    static constexpr std::uint32_t kStillFrames = 8;

    /// Takes `instance` (of a renderer under this group that stood still for kStillFrames)
    /// into this frame's merged mesh; false when it cannot merge and is to be drawn
    /// on its own.
    bool Take(const MeshInstance& instance);
    /// Ends the frame's offers: rebuilds the merged meshes if what they hold changed and adds
    /// them to `frame`.
    void Finish(RenderFrame& frame);

    /// Renderers drawn within the merged meshes in the last finished frame.
    std::size_t mergedCount() const { return mergedCount_; }
    /// Times the merged meshes were rebuilt.
    std::uint64_t rebuilds() const { return rebuilds_; }

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;

private:
    // The pieces that share the pattern and whether they cast shadows share a mesh.
    struct Part {
        float pattern = 0;
        bool castShadows = true;
        std::vector<MergedBox> taken; // this frame
        std::vector<MergedBox> built; // what the mesh holds
        MeshId mesh = meshes::kInvalid;
    };
    void ReleaseMeshes();

    std::vector<Part> parts_;
    MeshData scratch_;
    std::size_t mergedCount_ = 0;
    std::uint64_t rebuilds_ = 0;
};

} // namespace sc
