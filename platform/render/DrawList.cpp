// Frame description to GPU-ready lists: batching by mesh, blended geometry sorted back to
// front, debug overlay and screen UI.
#include "platform/render/DrawList.hpp"

#include "platform/core/Check.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sc {

namespace {

// Alpha at or above this counts as opaque. Mesh sorting, shadow casting and solid debug shapes
// share the limit, so that they agree on which meshes are blended.
constexpr float kOpaqueAlpha = 0.999f;

std::uint8_t ToByte(float v) {
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Values outside 0
    // to 1 are clamped first, so they cannot wrap around.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

BlendVertex MakeVertex(Vec3 p, float u, float v, Rgba c) {
    return {p.x, p.y, p.z, u, v, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}, {0, 0, 0, 0}, 0.0f};
}

// Text style of one label, turned into what the text shader reads.
struct TextStyle {
    Rgba color;
    std::uint8_t outline[4];
    float outlineField; // outline width in distance-field units
};

TextStyle StyleOf(Rgba color, Rgba outline, float outlineWidth, const FontAtlas& font) {
    // The style starts with no outline: zero width and zero outline alpha. Both a visible outline
    // colour and a positive width are needed to change that.
    TextStyle t{color, {0, 0, 0, 0}, 0.0f};
    if (outline.a > 0 && outlineWidth > 0) {
        t.outlineField = font.OutlineField(outlineWidth);
        t.outline[0] = ToByte(outline.r);
        t.outline[1] = ToByte(outline.g);
        t.outline[2] = ToByte(outline.b);
        t.outline[3] = ToByte(outline.a);
    } else {
        // The fill's own colour at the edge, so that no dark fringe shows without an outline.
        t.outline[0] = ToByte(color.r);
        t.outline[1] = ToByte(color.g);
        t.outline[2] = ToByte(color.b);
    }
    return t;
}

BlendVertex MakeTextVertex(Vec3 p, float u, float v, const TextStyle& t) {
    BlendVertex out = MakeVertex(p, u, v, t.color);
    // Replaces the zero outline that MakeVertex wrote; the other fields stay as they are for plain
    // geometry.
    std::memcpy(out.outline, t.outline, sizeof out.outline);
    out.outlineWidth = t.outlineField;
    return out;
}

// A view-space box to clip space (orthographic, left-handed, depth to [-1, 1]).
Mat4 OrthoBox(Vec3 lo, Vec3 hi) {
    Mat4 r;
    // On each axis lo lands on -1 and hi on +1. For lo 2 and hi 6 the scale is 0.5 and the offset
    // -2, so 2 becomes -1 and 6 becomes 1. The box needs a nonzero extent on every axis.
    r.m[0] = 2.0f / (hi.x - lo.x);
    r.m[5] = 2.0f / (hi.y - lo.y);
    r.m[10] = 2.0f / (hi.z - lo.z);
    r.m[12] = -(hi.x + lo.x) / (hi.x - lo.x);
    r.m[13] = -(hi.y + lo.y) / (hi.y - lo.y);
    r.m[14] = -(hi.z + lo.z) / (hi.z - lo.z);
    return r;
}

// Two triangles a-b-c, a-c-d.
void PushQuad(std::vector<BlendVertex>& out, const BlendVertex& a, const BlendVertex& b, const BlendVertex& c,
              const BlendVertex& d) {
    // The corners must follow the outline of the quad in order, because a-c is the shared
    // diagonal; swapping two neighbours would fold the quad over itself.
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    out.push_back(a);
    out.push_back(c);
    out.push_back(d);
}

// Where a line's ribbon crosses one of its points: both edges, the colour, and the distance
// along the line.
struct RibbonEdge {
    Vec3 left, right;
    Rgba color;
    // Measured from the line's first point, not from the segment's, so that a dash pattern runs on
    // across the joints.
    float run;
};

// The stretch of the ribbon between fractions fa and fb of the way from `a` to `b`.
void PushRibbon(std::vector<BlendVertex>& out, const RibbonEdge& a, const RibbonEdge& b, float fa, float fb) {
    auto at = [&](float f, Vec3& l, Vec3& r, Rgba& c) {
        if (f <= 0 || f >= 1) { // the ends exactly, as a solid ribbon has them
            const RibbonEdge& e = f <= 0 ? a : b;
            l = e.left;
            r = e.right;
            c = e.color;
            return;
        }
        // Both edges and the colour are interpolated alike, so a dash cut out of a tapering,
        // fading line has the width and colour the solid ribbon has there.
        l = a.left + (b.left - a.left) * f;
        r = a.right + (b.right - a.right) * f;
        c = Rgba::Lerp(a.color, b.color, f);
    };
    Vec3 l0, r0, l1, r1;
    Rgba c0, c1;
    at(fa, l0, r0, c0);
    at(fb, l1, r1, c1);
    PushQuad(out, MakeVertex(l0, 0, 1, c0), MakeVertex(l1, 0, 0, c1), MakeVertex(r1, 1, 0, c1),
             MakeVertex(r0, 1, 1, c0));
}

// A dashed line's pattern: on for `dash`, off for the rest of each `period`, from the start.
struct DashPattern {
    float dash = 0, period = 0; ///< period 0: solid.

    // At most this many dashes per line: a pattern finer than that is stretched, so a tiny
    // gap on a long line cannot blow up the vertex count.
    static constexpr float kMaxDashes = 2048;

    static DashPattern Of(const LineItem& l, float length) {
        // The negated comparisons also turn away NaN, which fails every comparison. Any unusable
        // value gives period 0, and the line is drawn solid.
        if (!(l.dash > 0) || !(l.gap > 0) || !std::isfinite(l.dash + l.gap) || !(length > 0)) return {};
        DashPattern p{l.dash, l.dash + l.gap};
        if (length / p.period > kMaxDashes) {
            // Dash and period grow by the same factor, so their ratio is kept. With length 100,
            // dash 0.01 and gap 0.01 there would be 5000 periods; the stretch is about 2.44, the
            // period becomes about 0.0488 and 2048 periods remain.
            const float stretch = length / kMaxDashes / p.period;
            p.dash *= stretch;
            p.period *= stretch;
        }
        return p;
    }
};

// The dashes that fall between two points of a line.
void PushDashes(std::vector<BlendVertex>& out, const RibbonEdge& a, const RibbonEdge& b,
                const DashPattern& p) {
    const float length = b.run - a.run;
    // Repeated points make a segment of no length, which has nothing to draw and would divide by
    // zero below.
    if (!(length > 0)) return;
    // Starts with the period that contains the segment's start, so a dash begun in the previous
    // segment is continued. With dash 2, period 3 and a segment from 4 to 8, n = 1 yields 4 to 5
    // and n = 2 yields 6 to 8; n = 3 starts at 9 and ends the loop.
    for (auto n = static_cast<long>(std::floor(a.run / p.period));; ++n) {
        // Multiplied out from n rather than summed up, so rounding errors do not pile up along a
        // long line.
        const float start = static_cast<float>(n) * p.period;
        if (start >= b.run) break;
        const float from = std::max(start, a.run), to = std::min(start + p.dash, b.run);
        if (to > from) PushRibbon(out, a, b, (from - a.run) / length, (to - a.run) / length);
    }
}

void FillInstance(InstanceData& d, const Mat4& world, Rgba c, float pattern = 0, float unlit = 0) {
    std::memcpy(d.world, world.m, sizeof d.world);
    d.color[0] = c.r;
    d.color[1] = c.g;
    d.color[2] = c.b;
    d.color[3] = c.a;
    d.params[0] = pattern;
    d.params[1] = unlit;
    d.params[2] = 0;
    d.params[3] = 0;
}

// Merges consecutive vertex runs that share a texture into batches.
void AppendBatch(std::vector<VertexBatch>& batches, TextureId texture, std::uint32_t first,
                 std::uint32_t count) {
    // An item that added no vertices must not leave an empty batch behind.
    if (count == 0) return;
    // Only the last batch is a candidate: joining an earlier one would change the drawing order,
    // which blending depends on. The runs must also touch, since a batch is a single range of
    // vertices.
    if (!batches.empty() && batches.back().texture == texture &&
        batches.back().firstVertex + batches.back().vertexCount == first) {
        batches.back().vertexCount += count;
        return;
    }
    batches.push_back({texture, first, count});
}

// Point where the ray from `c` at `angle` leaves the rectangle; angle in radians, 0 pointing
// down, growing clockwise on screen (the usual origin of a radial fill).
Vec2 RadialEdgePoint(Vec2 c, Vec2 half, float angle) {
    float dx = -std::sin(angle), dy = -std::cos(angle);
    // The distances along the ray to the vertical and the horizontal sides; the nearer one is
    // where it leaves. With half extents 50 and 20 at 45 degrees they are about 70.7 and 28.3, so
    // the point lies 20 left of and 20 below the centre. A ray parallel to a side gets a huge
    // distance, so the other side wins.
    float tx = std::fabs(dx) > 1e-6f ? half.x / std::fabs(dx) : 1e30f;
    float ty = std::fabs(dy) > 1e-6f ? half.y / std::fabs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

} // namespace

float DrawListBuilder::ViewDepth(Vec3 p) const {
    // Depth along the view axis, not distance from the camera; it is negative for points behind
    // it.
    return Vec3::Dot(p - cameraPos_, cameraForward_);
}

void DrawListBuilder::Build(const RenderFrame& frame, const MeshLibrary& library, const FontAtlas* font,
                            Vec2 targetSize) {
    SC_CHECK(font || !frame.HasText(), "a frame with text built without a font atlas");
    stats = {};
    viewport = ViewportOf(frame.camera, targetSize);
    float aspect = viewport.size.x / viewport.size.y;
    view = ViewMatrix(frame.camera);
    projection = ProjectionMatrix(frame.camera, aspect);
    viewProjection = projection * view;
    screenProjection = Mat4::ScreenOrtho(targetSize.x, targetSize.y);
    cameraPos_ = frame.camera.position;
    cameraRight_ = frame.camera.rotation * Vec3::Right();
    cameraUp_ = frame.camera.rotation * Vec3::Up();
    cameraForward_ = frame.camera.rotation * Vec3::Forward();
    orthographic_ = frame.camera.orthographic;
    pixelsPerUnitAtDepth1_ =
        orthographic_ ? viewport.size.y / (2.0f * std::max(frame.camera.halfHeight, 1e-6f))
                      : viewport.size.y / (2.0f * std::tan(frame.camera.fieldOfView * kDeg2Rad * 0.5f));

    instances.clear();
    meshBatches.clear();
    outlineBatches.clear();
    debugMeshBatches.clear();
    worldVertices.clear();
    worldBatches.clear();
    debugVertices.clear();
    uiVertices.clear();
    uiBatches.clear();

    // The view's six planes, inward, from the rows of the clip matrix (depth in [-w, w]).
    const float* m = viewProjection.m;
    for (int k = 0; k < 6; ++k) {
        const int row = k / 2;
        const float sign = k % 2 ? -1.0f : 1.0f;
        float* p = viewPlanes_[k];
        for (int c = 0; c < 4; ++c)
            p[c] = m[c * 4 + 3] + sign * m[c * 4 + row];
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int c = 0; c < 4; ++c)
            p[c] = length > 0 ? p[c] / length : 0;
    }

    BuildMeshes(frame, library);
    FitShadow(frame, library);
    BuildOutlines(frame, library);
    BuildWorld(frame, font);
    if (frame.debugOverlay) BuildDebug(frame, library);
    BuildUi(frame, font, targetSize);

    stats.meshBatches = static_cast<std::uint32_t>(meshBatches.size());
    stats.worldBatches = static_cast<std::uint32_t>(worldBatches.size());
    stats.uiBatches = static_cast<std::uint32_t>(uiBatches.size());
    stats.debugVertices = static_cast<std::uint32_t>(debugVertices.size());
}

void DrawListBuilder::BuildMeshes(const RenderFrame& frame, const MeshLibrary& library) {
    // Opaque instances sort by mesh so each mesh is one instanced draw, and within a mesh
    // nearest first, so that the depth test spares the pixels of what lies behind (a ground of
    // many pieces would otherwise be shaded over and over); blended ones sort back to front
    // (farthest first) and only consecutive equal meshes share a draw.
    sortKeys_.clear();
    std::uint32_t opaqueCount = 0;
    for (std::uint32_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshInstance& mi = frame.meshes[i];
        // An id the library does not know is counted and skipped, so the rest of the frame still
        // draws.
        const MeshData* data = library.Get(mi.mesh);
        if (!data) {
            ++stats.unknownMeshes;
            continue;
        }
        // Out of view, an instance that casts no shadow shows nowhere (pieces falling away
        // below the field); a caster stays, as its shadow may fall into view.
        if (!mi.castShadows && OutOfView(mi.world, Bounds(mi.mesh, *data))) {
            ++stats.culled;
            continue;
        }
        bool blended = mi.color.a < kOpaqueAlpha;
        // An order-preserving bit pattern of the depth: smaller depths give smaller patterns.
        float d = ViewDepth(mi.world.Translation());
        std::uint32_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        // Positive floats get the top bit set and negative ones are inverted, so that unsigned
        // order equals numeric order: -1 gives 0x407FFFFF, 1 gives 0xBF800000 and 2 gives
        // 0xC0000000.
        bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
        std::uint64_t key;
        // An opaque key holds the depth in bits 0 to 31, the pattern flag in bit 32, the flag for
        // not casting in bit 33 and the mesh from bit 34 up. Bit 63 marks blended instances and
        // places them after every opaque one, so mesh ids must stay below 2^29.
        if (!blended) {
            // Mesh, then the program it needs and whether it casts, then nearest first.
            key = static_cast<std::uint64_t>(mi.mesh) << 34 | (mi.pattern > 0 ? 1ull << 32 : 0) |
                  (mi.castShadows ? 0 : 1ull << 33) | bits;
            ++opaqueCount;
        } else {
            // Larger depth first: the pattern inverted.
            key = (1ull << 63) | static_cast<std::uint64_t>(~bits) << 20;
        }
        // The index finds the instance again after the sort and also breaks ties, so equal keys
        // keep their submission order.
        sortKeys_.emplace_back(key, i);
    }
    std::sort(sortKeys_.begin(), sortKeys_.end());
    for (std::uint32_t k = 0; k < sortKeys_.size(); ++k) {
        const MeshInstance& mi = frame.meshes[sortKeys_[k].second];
        // The blended keys all sort last, so the position alone tells the two groups apart.
        bool blended = k >= opaqueCount;
        auto index = static_cast<std::uint32_t>(instances.size());
        FillInstance(instances.emplace_back(), mi.world, mi.color, mi.pattern);
        // These flags must match the ones in the sort key; otherwise equal instances would not end
        // up next to each other. Blended instances count as not casting whatever their own flag
        // says, so the flag does not split their batches.
        const bool pattern = mi.pattern > 0, casts = mi.castShadows && !blended;
        if (!meshBatches.empty() && meshBatches.back().mesh == mi.mesh &&
            meshBatches.back().blended == blended && meshBatches.back().pattern == pattern &&
            meshBatches.back().castShadows == casts)
            ++meshBatches.back().instanceCount;
        else
            meshBatches.push_back({mi.mesh, index, 1, blended, pattern, casts});
    }
    // Counts what is drawn: unknown and culled instances never got a key.
    stats.meshInstances = static_cast<std::uint32_t>(sortKeys_.size());
}

void DrawListBuilder::BuildOutlines(const RenderFrame& frame, const MeshLibrary& library) {
    for (const MeshInstance& mi : frame.meshes) {
        if (mi.outlineColor.a <= 0 || !(mi.outlineWidth > 0)) continue;
        const MeshData* data = library.Get(mi.mesh);
        // Drawn inside out, the enlarged copy shows only around the silhouette; a mesh seen
        // from both sides has no inside to show.
        if (!data || data->doubleSided) continue;
        // Grow each axis by the width on both sides, whatever the mesh's scale on it; but the
        // shell stands on what the mesh stands on: its lower face stays a hair above the
        // mesh's. Grown below it too, that face would sink into the ground the mesh rests on,
        // and the ground would hide the outline wherever the view looks down past a side the
        // camera cannot see (most of a silhouette seen from above and to one side).
        Vec3 grow, lengths;
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 column{mi.world.m[axis * 4], mi.world.m[axis * 4 + 1], mi.world.m[axis * 4 + 2]};
            lengths[axis] = column.Length();
            grow[axis] = lengths[axis] > 1e-6f ? 1.0f + 2.0f * mi.outlineWidth / lengths[axis] : 1.0f;
        }
        Vec3 lift{};
        if (lengths.y > 1e-6f) {
            constexpr float kAboveBase = 0.004f; // world units
            grow.y = 1.0f + mi.outlineWidth / lengths.y;
            lift.y = Bounds(mi.mesh, *data).min.y * (1.0f - grow.y) + kAboveBase / lengths.y;
        }
        auto index = static_cast<std::uint32_t>(instances.size());
        FillInstance(instances.emplace_back(), mi.world * Mat4::Translate(lift) * Mat4::Scale(grow),
                     mi.outlineColor, 0, 1);
        if (!outlineBatches.empty() && outlineBatches.back().mesh == mi.mesh)
            ++outlineBatches.back().instanceCount;
        else
            outlineBatches.push_back({mi.mesh, index, 1, false});
        ++stats.outlines;
    }
}

const DrawListBuilder::LocalBounds& DrawListBuilder::Bounds(MeshId id, const MeshData& data) {
    // Growing the cache may move its entries, so a returned reference holds only until the next
    // call with a larger id. The callers use it at once.
    if (meshBounds_.size() <= id) meshBounds_.resize(id + 1);
    LocalBounds& b = meshBounds_[id];
    // The box is computed again only when the mesh's revision or its number of positions changes;
    // a mesh edited in place must therefore change one of them.
    if (b.revision != data.revision || b.count != data.positions.size()) {
        b.revision = data.revision;
        b.count = data.positions.size();
        // Starting from the first position rather than from zero keeps the origin out of the box
        // of a mesh that lies away from it. A mesh without positions gets an empty box at the
        // origin.
        b.min = b.max = data.positions.empty() ? Vec3{} : data.positions[0];
        for (Vec3 p : data.positions)
            for (int k = 0; k < 3; ++k) {
                b.min[k] = std::min(b.min[k], p[k]);
                b.max[k] = std::max(b.max[k], p[k]);
            }
    }
    return b;
}

// The test is cautious: it answers true only when the whole sphere lies behind one plane.
// Something just outside a corner of the view may still be kept and drawn for nothing, but nothing
// visible is dropped.
bool DrawListBuilder::OutOfView(const Mat4& world, const LocalBounds& b) const {
    // The bounding sphere of the box, placed and scaled (by the longest axis).
    const Vec3 centre = world.MultiplyPoint3x4((b.min + b.max) * 0.5f);
    float scale = 0;
    for (int axis = 0; axis < 3; ++axis)
        scale =
            std::max(scale, Vec3{world.m[axis * 4], world.m[axis * 4 + 1], world.m[axis * 4 + 2]}.Length());
    // Half the box's diagonal times the largest scale. A unit cube scaled by (2, 1, 1) gets 0.866
    // * 2 = 1.73, which covers the cube in any rotation.
    const float radius = 0.5f * (b.max - b.min).Length() * scale;
    // A placement that is not finite cannot be judged against the planes, so the instance counts
    // as in view.
    if (!std::isfinite(radius) || !std::isfinite(centre.x + centre.y + centre.z)) return false;
    for (const float* p : viewPlanes_)
        if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius) return true;
    return false;
}

float DrawListBuilder::ShadowTexelWorld(int shadowMapSize) const {
    // World size of one shadow map texel: an extent of 40 on a map of 2048 gives about 0.02. The
    // extent is that of the last successful fit, so it describes this frame only while shadows is
    // true.
    return shadowExtent_ / static_cast<float>(std::max(shadowMapSize, 1));
}

void DrawListBuilder::FitShadow(const RenderFrame& frame, const MeshLibrary& library) {
    // Cleared first, so that every early return below leaves the frame without shadows.
    shadows = false;
    if (!frame.light.shadows) return;
    Vec3 dir = frame.light.direction.Normalized();
    if (dir == Vec3{}) dir = Vec3::Down();
    CameraParams light;
    // The up vector must not be parallel to the light, or there is no sideways direction to build
    // a rotation from; a nearly vertical light therefore uses the forward axis. The light's
    // position plays no part, as the box is measured in its view.
    light.rotation = Quat::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Mat4 lightView = ViewMatrix(light);

    // The light's box holds every mesh that casts a shadow: the levels are small, so one map
    // covers the whole field at a good density.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    std::uint32_t casters = 0;
    for (const MeshInstance& mi : frame.meshes) {
        // The same conditions as for the casts flag in BuildMeshes, so the box is fitted to the
        // meshes that are drawn into the map.
        if (mi.color.a < kOpaqueAlpha || !mi.castShadows) continue;
        const MeshData* data = library.Get(mi.mesh);
        if (!data || data->positions.empty()) continue;
        const LocalBounds& b = Bounds(mi.mesh, *data);
        Mat4 toLight = lightView * mi.world;
        // The bits of c choose between min and max on each axis: c = 5 takes max x, min y and max
        // z. All eight corners are needed because the box is usually rotated as seen from the
        // light.
        for (int c = 0; c < 8; ++c) {
            Vec3 corner{(c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y,
                        (c & 4) ? b.max.z : b.min.z};
            Vec3 p = toLight.MultiplyPoint3x4(corner);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        ++casters;
    }
    // Without casters lo and hi still hold their huge starting values, and a broken transform
    // could make them infinite or NaN; neither gives a usable box.
    if (casters == 0 || !std::isfinite(lo.x + lo.y + lo.z + hi.x + hi.y + hi.z)) return;
    // Whole units outwards, and square: small moves of the objects keep the map's texels
    // where they were, so shadow edges do not crawl from frame to frame.
    for (int k = 0; k < 2; ++k) {
        // For example -3.2 to 4.7 becomes -5 to 6.
        lo[k] = std::floor(lo[k]) - 1.0f;
        hi[k] = std::ceil(hi[k]) + 1.0f;
    }
    // The longer side is used for both axes, capped so that one far-off caster cannot stretch the
    // texels without limit. Casters beyond the cap fall outside the map.
    float extent = std::min(std::max(hi.x - lo.x, hi.y - lo.y), 4096.0f);
    for (int k = 0; k < 2; ++k) {
        // Centring on a whole unit moves the box by at most half a unit, which the margin of one
        // added above absorbs: -5 to 6 becomes -5.5 to 5.5 and still holds -3.2 to 4.7.
        float mid = std::floor((lo[k] + hi[k]) * 0.5f);
        lo[k] = mid - extent * 0.5f;
        hi[k] = mid + extent * 0.5f;
    }
    // The margin in depth keeps a single flat caster facing the light from giving a box of zero
    // depth, which OrthoBox would divide by.
    lo.z -= 1.0f;
    hi.z += 1.0f;
    shadowExtent_ = extent;
    lightViewProjection = OrthoBox(lo, hi) * lightView;
    shadows = true;
    stats.shadowCasters = casters;
}

// Closes the run of scratch vertices that began at `first` as one sortable item. Text without
// glyphs adds no vertices and so leaves no item.
void DrawListBuilder::EndItem(float depth, TextureId texture, std::uint32_t first) {
    auto count = static_cast<std::uint32_t>(scratch_.size()) - first;
    if (count == 0) return;
    items_.push_back({depth, static_cast<std::uint32_t>(items_.size()), first, count, texture});
}

void DrawListBuilder::BuildWorld(const RenderFrame& frame, const FontAtlas* font) {
    items_.clear();
    scratch_.clear();

    for (const SpriteItem& s : frame.sprites) {
        auto first = static_cast<std::uint32_t>(scratch_.size());
        float hx = s.size.x * 0.5f, hy = s.size.y * 0.5f;
        Vec3 p0 = s.world.MultiplyPoint3x4({-hx, -hy, 0}), p1 = s.world.MultiplyPoint3x4({-hx, hy, 0});
        Vec3 p2 = s.world.MultiplyPoint3x4({hx, hy, 0}), p3 = s.world.MultiplyPoint3x4({hx, -hy, 0});
        PushQuad(scratch_, MakeVertex(p0, 0, 1, s.color), MakeVertex(p1, 0, 0, s.color),
                 MakeVertex(p2, 1, 0, s.color), MakeVertex(p3, 1, 1, s.color));
        EndItem(ViewDepth(s.world.Translation()), s.texture, first);
    }

    for (const LineItem& l : frame.lines) {
        if (l.pointCount < 2 || l.firstPoint + l.pointCount > frame.linePoints.size()) continue;
        const Vec3* pts = frame.linePoints.data() + l.firstPoint;
        float total = 0;
        for (std::uint32_t i = 1; i < l.pointCount; ++i)
            total += Vec3::Distance(pts[i - 1], pts[i]);
        auto first = static_cast<std::uint32_t>(scratch_.size());
        const DashPattern dashes = DashPattern::Of(l, total);
        float run = 0, prevRun = 0;
        Vec3 prevL, prevR;
        Rgba prevC;
        Vec3 centre;
        for (std::uint32_t i = 0; i < l.pointCount; ++i) {
            if (i > 0) run += Vec3::Distance(pts[i - 1], pts[i]);
            float t = total > 0 ? run / total : static_cast<float>(i) / static_cast<float>(l.pointCount - 1);
            Vec3 tangent = (pts[std::min(i + 1, l.pointCount - 1)] - pts[i > 0 ? i - 1 : 0]).Normalized();
            Vec3 toCamera = orthographic_ ? -cameraForward_ : (cameraPos_ - pts[i]);
            Vec3 side = Vec3::Cross(tangent, toCamera).Normalized();
            if (side == Vec3{}) side = cameraRight_;
            float w = l.startWidth + (l.endWidth - l.startWidth) * t;
            Rgba c = Rgba::Lerp(l.startColor, l.endColor, t);
            Vec3 left = pts[i] - side * (w * 0.5f), right = pts[i] + side * (w * 0.5f);
            if (i > 0) {
                const RibbonEdge from{prevL, prevR, prevC, prevRun}, to{left, right, c, run};
                if (dashes.period > 0)
                    PushDashes(scratch_, from, to, dashes);
                else
                    PushRibbon(scratch_, from, to, 0, 1);
            }
            prevL = left;
            prevR = right;
            prevC = c;
            prevRun = run;
            centre += pts[i];
        }
        EndItem(ViewDepth(centre / static_cast<float>(l.pointCount)), textures::kWhite, first);
    }

    for (const ParticleItem& p : frame.particles) {
        auto first = static_cast<std::uint32_t>(scratch_.size());
        Vec3 r = cameraRight_ * (p.size * 0.5f), u = cameraUp_ * (p.size * 0.5f);
        PushQuad(scratch_, MakeVertex(p.position - r - u, 0, 1, p.color),
                 MakeVertex(p.position - r + u, 0, 0, p.color), MakeVertex(p.position + r + u, 1, 0, p.color),
                 MakeVertex(p.position + r - u, 1, 1, p.color));
        EndItem(ViewDepth(p.position), textures::kCircle, first);
    }

    // A frame without text may come without a font (DrawListBuilder::Build).
    for (const TextItem& t : frame.worldTexts) {
        if (!font) break;
        glyphs_.clear();
        font->Layout(frame.String(t.text), t.fontSize, t.anchor, t.rectMin, t.rectMax, glyphs_);
        auto first = static_cast<std::uint32_t>(scratch_.size());
        const TextStyle style = StyleOf(t.color, t.outlineColor, t.outlineWidth, *font);
        for (const GlyphQuad& g : glyphs_) {
            PushQuad(scratch_, MakeTextVertex(t.world.MultiplyPoint3x4({g.x0, g.y0, 0}), g.u0, g.v0, style),
                     MakeTextVertex(t.world.MultiplyPoint3x4({g.x0, g.y1, 0}), g.u0, g.v1, style),
                     MakeTextVertex(t.world.MultiplyPoint3x4({g.x1, g.y1, 0}), g.u1, g.v1, style),
                     MakeTextVertex(t.world.MultiplyPoint3x4({g.x1, g.y0, 0}), g.u1, g.v0, style));
        }
        stats.glyphs += static_cast<std::uint32_t>(glyphs_.size());
        EndItem(ViewDepth(t.world.Translation()), textures::kFont, first);
    }

    stats.blendedItems = static_cast<std::uint32_t>(items_.size());
    // Farthest first; equal depths keep their submission order so frames are reproducible.
    std::sort(items_.begin(), items_.end(), [](const BlendItem& a, const BlendItem& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    for (const BlendItem& it : items_) {
        auto first = static_cast<std::uint32_t>(worldVertices.size());
        worldVertices.insert(worldVertices.end(), scratch_.begin() + it.first,
                             scratch_.begin() + it.first + it.count);
        AppendBatch(worldBatches, it.texture, first, it.count);
    }
}

void DrawListBuilder::BuildDebug(const RenderFrame& frame, const MeshLibrary& library) {
    // Core GL draws lines one pixel wide at most, too thin to read on a phone-sized screen:
    // each line becomes a camera-facing ribbon of a constant width in pixels.
    constexpr float kLinePixels = 2.5f;
    // Points at or behind the camera would give a zero or negative width, so their depth is raised
    // to the near plane.
    const float nearDepth = std::max(frame.camera.nearClip, 1e-3f);
    auto halfWidthAt = [&](Vec3 p) {
        float depth = orthographic_ ? 1.0f : std::max(ViewDepth(p), nearDepth);
        // At depth 10 with 1663 pixels per unit the half width is 0.5 * 2.5 * 10 / 1663, about
        // 0.0075 units, which is 2.5 pixels for the whole ribbon.
        return 0.5f * kLinePixels * depth / pixelsPerUnitAtDepth1_;
    };
    auto line = [&](Vec3 a, Vec3 b, Rgba c) {
        Vec3 toCamera = orthographic_ ? -cameraForward_ : cameraPos_ - (a + b) * 0.5f;
        Vec3 side = Vec3::Cross(b - a, toCamera).Normalized();
        if (side == Vec3{}) side = cameraRight_;
        // Each end gets its own width, so a line running away from the camera keeps its thickness
        // on screen.
        Vec3 sa = side * halfWidthAt(a), sb = side * halfWidthAt(b);
        PushQuad(debugVertices, MakeVertex(a - sa, 0, 0, c), MakeVertex(a + sa, 0, 0, c),
                 MakeVertex(b + sb, 0, 0, c), MakeVertex(b - sb, 0, 0, c));
    };
    for (const DebugLineItem& l : frame.debugLines)
        line(l.a, l.b, l.color);

    for (const DebugShape& s : frame.debugShapes) {
        if (!s.wire) {
            MeshId mesh = s.kind == DebugShapeKind::Box ? meshes::kCube : meshes::kSphere;
            if (!library.Get(mesh)) continue;
            // A sphere carries its radius in size.x, so the mesh, one unit across, is scaled by
            // twice that; a box gives its edge lengths directly.
            Vec3 scale = s.kind == DebugShapeKind::Box ? s.size : Vec3::One() * (s.size.x * 2.0f);
            auto index = static_cast<std::uint32_t>(instances.size());
            FillInstance(instances.emplace_back(), Mat4::TRS(s.center, s.rotation, scale), s.color);
            debugMeshBatches.push_back({mesh, index, 1, s.color.a < kOpaqueAlpha});
            continue;
        }
        if (s.kind == DebugShapeKind::Box) {
            Vec3 h = s.size * 0.5f;
            Vec3 corner[8];
            for (int i = 0; i < 8; ++i)
                corner[i] = s.center + s.rotation * Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y,
                                                         (i & 4) ? h.z : -h.z};
            // Two corners share an edge when their numbers differ in one bit. Drawing only from
            // the corner with the bit clear gives each of the 12 edges once.
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) line(corner[i], corner[i | bit], s.color);
        } else {
            constexpr int kSegments = 32;
            float r = s.size.x;
            for (int axis = 0; axis < 3; ++axis) {
                Vec3 prev;
                // One circle around each axis. The first step only sets the starting point, and
                // the step at k = kSegments returns to it to close the circle.
                for (int k = 0; k <= kSegments; ++k) {
                    float a = 2.0f * kPi * static_cast<float>(k) / kSegments;
                    float c = std::cos(a) * r, sn = std::sin(a) * r;
                    Vec3 local = axis == 0 ? Vec3{0, c, sn} : axis == 1 ? Vec3{c, 0, sn} : Vec3{c, sn, 0};
                    Vec3 p = s.center + s.rotation * local;
                    if (k > 0) line(prev, p, s.color);
                    prev = p;
                }
            }
        }
    }
}

void DrawListBuilder::UiRoundedRect(Vec2 a, Vec2 b, float radius, Rgba c) {
    // The radius is limited to half the shorter side: 100 by 40 with radius 30 gets 20. The two
    // side bands then have no height, and quad drops them.
    const float r = std::min({radius, (b.x - a.x) * 0.5f, (b.y - a.y) * 0.5f});
    auto vertex = [&](float x, float y) {
        // Texture coordinates span the whole rectangle, so an image runs unbroken across bands and
        // corners. The size must not be zero, which BuildUi checks before calling.
        return MakeVertex({x, y, 0}, (x - a.x) / (b.x - a.x), 1 - (y - a.y) / (b.y - a.y), c);
    };
    auto quad = [&](float x0, float y0, float x1, float y1) {
        if (x1 <= x0 || y1 <= y0) return;
        PushQuad(uiVertices, vertex(x0, y0), vertex(x0, y1), vertex(x1, y1), vertex(x1, y0));
    };
    // A cross of three bands and a quarter disc in each corner.
    quad(a.x + r, a.y, b.x - r, b.y);
    quad(a.x, a.y + r, a.x + r, b.y - r);
    quad(b.x - r, a.y + r, b.x, b.y - r);
    constexpr int kSegments = 8;
    // In the order of the quarter turns, counter-clockwise from the top right, so that corner * 90
    // degrees is where each arc starts.
    const Vec2 centres[4] = {{b.x - r, b.y - r}, {a.x + r, b.y - r}, {a.x + r, a.y + r}, {b.x - r, a.y + r}};
    for (int corner = 0; corner < 4; ++corner) {
        Vec2 o = centres[corner];
        float start = static_cast<float>(corner) * 0.5f * kPi;
        for (int k = 0; k < kSegments; ++k) {
            float t0 = start + 0.5f * kPi * static_cast<float>(k) / kSegments;
            float t1 = start + 0.5f * kPi * static_cast<float>(k + 1) / kSegments;
            uiVertices.push_back(vertex(o.x, o.y));
            // The later angle comes first to give the triangles the same clockwise winding as the
            // quads.
            uiVertices.push_back(vertex(o.x + std::cos(t1) * r, o.y + std::sin(t1) * r));
            uiVertices.push_back(vertex(o.x + std::cos(t0) * r, o.y + std::sin(t0) * r));
        }
    }
}

void DrawListBuilder::BuildUi(const RenderFrame& frame, const FontAtlas* font, Vec2 targetSize) {
    (void)targetSize;
    for (const UiItem& item : frame.ui) {
        auto first = static_cast<std::uint32_t>(uiVertices.size());
        TextureId texture = item.texture;
        if (item.kind == UiItem::Kind::Rect) {
            float fill = item.filled ? std::clamp(item.fillAmount, 0.0f, 1.0f) : 1.0f;
            Vec2 a = item.min, b = item.max;
            if (fill <= 0.0f || b.x <= a.x || b.y <= a.y) continue;
            Rgba c = item.color;
            if ((!item.filled || fill >= 1.0f) && item.cornerRadius >= 0.5f) {
                UiRoundedRect(a, b, item.cornerRadius, c);
            } else if (!item.filled || fill >= 1.0f || item.fillDirection != FillDirection::Around) {
                float u1 = 1, v0 = 0;
                if (item.filled && item.fillDirection == FillDirection::Across) {
                    b.x = a.x + (b.x - a.x) * fill;
                    u1 = fill;
                } else if (item.filled && item.fillDirection == FillDirection::Up) {
                    b.y = a.y + (b.y - a.y) * fill;
                    v0 = 1 - fill;
                }
                PushQuad(uiVertices, MakeVertex({a.x, a.y, 0}, 0, 1, c), MakeVertex({a.x, b.y, 0}, 0, v0, c),
                         MakeVertex({b.x, b.y, 0}, u1, v0, c), MakeVertex({b.x, a.y, 0}, u1, 1, c));
            } else {
                // Radial fill from the bottom, clockwise: a fan from the centre to the edge.
                Vec2 centre = (a + b) * 0.5f, half = (b - a) * 0.5f;
                auto uv = [&](Vec2 p, float& u, float& v) {
                    u = (p.x - a.x) / (b.x - a.x);
                    v = 1 - (p.y - a.y) / (b.y - a.y);
                };
                constexpr int kSegments = 64;
                int segments = std::max(1, static_cast<int>(std::ceil(fill * kSegments)));
                float sweep = fill * 2.0f * kPi;
                Vec2 prev = RadialEdgePoint(centre, half, 0);
                for (int k = 1; k <= segments; ++k) {
                    Vec2 p = RadialEdgePoint(centre, half, sweep * static_cast<float>(k) / segments);
                    float u0, v0, u1, v1, uc, vc;
                    uv(prev, u0, v0);
                    uv(p, u1, v1);
                    uv(centre, uc, vc);
                    uiVertices.push_back(MakeVertex({centre.x, centre.y, 0}, uc, vc, c));
                    uiVertices.push_back(MakeVertex({prev.x, prev.y, 0}, u0, v0, c));
                    uiVertices.push_back(MakeVertex({p.x, p.y, 0}, u1, v1, c));
                    prev = p;
                }
            }
        } else if (font) {
            texture = textures::kFont;
            glyphs_.clear();
            font->Layout(frame.String(item.text), item.fontSize, item.anchor, item.min, item.max, glyphs_);
            const TextStyle style = StyleOf(item.color, item.outlineColor, item.outlineWidth, *font);
            for (const GlyphQuad& g : glyphs_)
                PushQuad(uiVertices, MakeTextVertex({g.x0, g.y0, 0}, g.u0, g.v0, style),
                         MakeTextVertex({g.x0, g.y1, 0}, g.u0, g.v1, style),
                         MakeTextVertex({g.x1, g.y1, 0}, g.u1, g.v1, style),
                         MakeTextVertex({g.x1, g.y0, 0}, g.u1, g.v0, style));
            stats.glyphs += static_cast<std::uint32_t>(glyphs_.size());
        }
        AppendBatch(uiBatches, texture, first, static_cast<std::uint32_t>(uiVertices.size()) - first);
    }
}

} // namespace sc
