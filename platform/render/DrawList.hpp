// Turns a RenderFrame into what a GPU consumes: per-instance data grouped into batches by
// mesh, and vertex lists for everything blended (sprites, line ribbons, particles, text),
// sorted back to front and grouped by texture; plus the debug overlay and the screen UI.
//
// Both backends run this: the GL backend uploads and draws the result, the null backend
// stops here. The builder keeps all its buffers between frames (cleared, not freed).
#pragma once

#include "platform/render/FontAtlas.hpp"
#include "platform/render/Mat4.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/RenderFrame.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace sc {

/// Counts of one built frame, for tests and the performance overlay.
struct RenderStats {
    std::uint32_t meshInstances = 0;
    std::uint32_t meshBatches = 0;  ///< Instanced draws of scene meshes.
    std::uint32_t blendedItems = 0; ///< Sprites, lines, particles and world texts.
    std::uint32_t worldBatches = 0; ///< Draws of blended world geometry.
    std::uint32_t glyphs = 0;       ///< World and screen glyph quads.
    std::uint32_t uiBatches = 0;
    std::uint32_t debugVertices = 0; ///< Line vertices of the debug overlay.
    std::uint32_t unknownMeshes = 0; ///< Instances naming a mesh the library does not hold (skipped).
    std::uint32_t drawCalls = 0;     ///< Set by a backend that draws.
};

struct InstanceData {
    float world[16];
    float color[4];
};

struct BlendVertex {
    float x, y, z;
    float u, v;
    std::uint8_t rgba[4];
};

struct MeshBatch {
    MeshId mesh;
    std::uint32_t firstInstance, instanceCount;
    bool blended;
};

struct VertexBatch {
    TextureId texture;
    std::uint32_t firstVertex, vertexCount;
};

class DrawListBuilder {
public:
    /// Builds the lists for `frame` drawn into a target of `targetSize` pixels. The mesh
    /// library and atlas must outlive the call only.
    void Build(const RenderFrame& frame, const MeshLibrary& library, const FontAtlas& font, Vec2 targetSize);

    Mat4 view, projection, viewProjection, screenProjection;

    std::vector<InstanceData> instances; ///< Scene meshes, then solid debug shapes.
    std::vector<MeshBatch> meshBatches;  ///< Opaque batches (by mesh), then blended (back to front).
    std::vector<MeshBatch> debugMeshBatches;

    std::vector<BlendVertex> worldVertices; ///< Triangles.
    std::vector<VertexBatch> worldBatches;
    std::vector<BlendVertex> debugVertices; ///< Line pairs.
    std::vector<BlendVertex> uiVertices;    ///< Triangles.
    std::vector<VertexBatch> uiBatches;

    RenderStats stats;

private:
    struct BlendItem {
        float depth;
        std::uint32_t order;
        std::uint32_t first, count;
        TextureId texture;
    };
    void BuildMeshes(const RenderFrame& frame, const MeshLibrary& library);
    void BuildWorld(const RenderFrame& frame, const FontAtlas& font);
    void BuildDebug(const RenderFrame& frame, const MeshLibrary& library);
    void BuildUi(const RenderFrame& frame, const FontAtlas& font, Vec2 targetSize);
    void EndItem(float depth, TextureId texture, std::uint32_t first);
    float ViewDepth(Vec3 world) const;

    std::vector<std::pair<std::uint64_t, std::uint32_t>> sortKeys_;
    std::vector<BlendItem> items_;
    std::vector<BlendVertex> scratch_;
    std::vector<GlyphQuad> glyphs_;
    Vec3 cameraPos_, cameraRight_, cameraUp_, cameraForward_;
    bool orthographic_ = false;
};

} // namespace sc
