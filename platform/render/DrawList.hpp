// Turns a RenderFrame into what a GPU consumes: per-instance data grouped into batches by
// mesh, and vertex lists for everything blended (sprites, line ribbons, particles, text),
// sorted back to front and grouped by texture; plus the debug overlay and the screen UI.
//
// Both backends run this: the GL backend uploads and draws the result, the null backend
// stops here. The builder keeps all its buffers between frames (cleared, not freed).
#pragma once

#include "platform/render/CameraMath.hpp"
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
    std::uint32_t debugVertices = 0; ///< Triangle vertices of the debug overlay's lines.
    std::uint32_t shadowCasters = 0; ///< Instances drawn into the shadow map (0: no shadows).
    std::uint32_t outlines = 0;      ///< Meshes drawn with a silhouette.
    std::uint32_t unknownMeshes = 0; ///< Instances naming a mesh the library does not hold (skipped).
    std::uint32_t culled = 0;        ///< Instances left out for lying out of view (and casting no shadow).
    std::uint32_t drawCalls = 0;     ///< Set by a backend that draws.
};

struct InstanceData {
    float world[16];
    float color[4];
    /// x: strength of the field pattern; y: 1 draws the colour unlit (silhouettes).
    float params[4];
};

struct BlendVertex {
    float x, y, z;
    float u, v;
    std::uint8_t rgba[4];
    /// Text only: the outline's colour and its width in distance-field units (0: none).
    std::uint8_t outline[4];
    float outlineWidth;
};

struct MeshBatch {
    MeshId mesh;
    std::uint32_t firstInstance, instanceCount;
    bool blended;
    /// The instances carry the field pattern: drawn with the shader that lays it, which the
    /// others are spared (a software rasterizer pays for every instruction of every pixel).
    bool pattern = false;
    bool castShadows = true;
};

struct VertexBatch {
    TextureId texture;
    std::uint32_t firstVertex, vertexCount;
};

class DrawListBuilder {
public:
    /// Builds the lists for `frame` drawn into a target of `targetSize` pixels. The mesh
    /// library and atlas must outlive the call only; the atlas may be null for a frame without
    /// text (RenderFrame::HasText).
    void Build(const RenderFrame& frame, const MeshLibrary& library, const FontAtlas* font, Vec2 targetSize);
    void Build(const RenderFrame& frame, const MeshLibrary& library, const FontAtlas& font, Vec2 targetSize) {
        Build(frame, library, &font, targetSize);
    }

    Mat4 view, projection, viewProjection, screenProjection;
    /// The camera's viewport in target pixels: the scene is drawn there, the UI over the
    /// whole target.
    ViewportPixels viewport;
    /// World to the shadow map's clip space (an orthographic box along the light that holds
    /// every opaque mesh); meaningful when `shadows` is set.
    Mat4 lightViewProjection;
    bool shadows = false;
    /// Edge of one shadow-map texel in world units, for a map of `shadowMapSize` texels.
    float ShadowTexelWorld(int shadowMapSize) const;

    std::vector<InstanceData> instances;   ///< Scene meshes, silhouettes, then solid debug shapes.
    std::vector<MeshBatch> meshBatches;    ///< Opaque batches (by mesh), then blended (back to front).
    std::vector<MeshBatch> outlineBatches; ///< Silhouettes: enlarged meshes drawn inside out, unlit.
    std::vector<MeshBatch> debugMeshBatches;

    std::vector<BlendVertex> worldVertices; ///< Triangles.
    std::vector<VertexBatch> worldBatches;
    std::vector<BlendVertex> debugVertices; ///< Triangles: the overlay's lines as ribbons a few pixels wide.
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
    void BuildOutlines(const RenderFrame& frame, const MeshLibrary& library);
    void FitShadow(const RenderFrame& frame, const MeshLibrary& library);
    void UiRoundedRect(Vec2 a, Vec2 b, float radius, Rgba c);
    void BuildWorld(const RenderFrame& frame, const FontAtlas* font);
    void BuildDebug(const RenderFrame& frame, const MeshLibrary& library);
    void BuildUi(const RenderFrame& frame, const FontAtlas* font, Vec2 targetSize);
    void EndItem(float depth, TextureId texture, std::uint32_t first);
    float ViewDepth(Vec3 world) const;

    std::vector<std::pair<std::uint64_t, std::uint32_t>> sortKeys_;
    std::vector<BlendItem> items_;
    std::vector<BlendVertex> scratch_;
    std::vector<GlyphQuad> glyphs_;
    struct LocalBounds {
        std::uint32_t revision = ~0u;
        std::size_t count = 0;
        Vec3 min, max;
    };
    // The mesh's box, computed again when the mesh changes.
    const LocalBounds& Bounds(MeshId id, const MeshData& data);
    bool OutOfView(const Mat4& world, const LocalBounds& bounds) const;
    std::vector<LocalBounds> meshBounds_; // by mesh id
    float viewPlanes_[6][4] = {};         // inward normals: a point inside has every distance >= 0
    Vec3 cameraPos_, cameraRight_, cameraUp_, cameraForward_;
    bool orthographic_ = false;
    float pixelsPerUnitAtDepth1_ = 1; // perspective: divide by depth; orthographic: as is
    float shadowExtent_ = 1;          // world width of the shadow box's larger side
};

} // namespace sc
