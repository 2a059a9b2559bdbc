// Frame description to GPU-ready lists: batching by mesh, blended geometry sorted back to
// front, debug overlay and screen UI.
#include "platform/render/DrawList.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sc {

namespace {

constexpr float kOpaqueAlpha = 0.999f;

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

BlendVertex MakeVertex(Vec3 p, float u, float v, Rgba c) {
    return {p.x, p.y, p.z, u, v, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}};
}

// Two triangles a-b-c, a-c-d.
void PushQuad(std::vector<BlendVertex>& out, const BlendVertex& a, const BlendVertex& b, const BlendVertex& c,
              const BlendVertex& d) {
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
        if (!(l.dash > 0) || !(l.gap > 0) || !std::isfinite(l.dash + l.gap) || !(length > 0)) return {};
        DashPattern p{l.dash, l.dash + l.gap};
        if (length / p.period > kMaxDashes) {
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
    if (!(length > 0)) return;
    for (auto n = static_cast<long>(std::floor(a.run / p.period));; ++n) {
        const float start = static_cast<float>(n) * p.period;
        if (start >= b.run) break;
        const float from = std::max(start, a.run), to = std::min(start + p.dash, b.run);
        if (to > from) PushRibbon(out, a, b, (from - a.run) / length, (to - a.run) / length);
    }
}

void FillInstance(InstanceData& d, const Mat4& world, Rgba c) {
    std::memcpy(d.world, world.m, sizeof d.world);
    d.color[0] = c.r;
    d.color[1] = c.g;
    d.color[2] = c.b;
    d.color[3] = c.a;
}

// Merges consecutive vertex runs that share a texture into batches.
void AppendBatch(std::vector<VertexBatch>& batches, TextureId texture, std::uint32_t first,
                 std::uint32_t count) {
    if (count == 0) return;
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
    float tx = std::fabs(dx) > 1e-6f ? half.x / std::fabs(dx) : 1e30f;
    float ty = std::fabs(dy) > 1e-6f ? half.y / std::fabs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

} // namespace

float DrawListBuilder::ViewDepth(Vec3 p) const {
    return Vec3::Dot(p - cameraPos_, cameraForward_);
}

void DrawListBuilder::Build(const RenderFrame& frame, const MeshLibrary& library, const FontAtlas& font,
                            Vec2 targetSize) {
    stats = {};
    float aspect = targetSize.y > 0 ? targetSize.x / targetSize.y : 1.0f;
    view = ViewMatrix(frame.camera);
    projection = ProjectionMatrix(frame.camera, aspect);
    viewProjection = projection * view;
    screenProjection = Mat4::ScreenOrtho(targetSize.x, targetSize.y);
    cameraPos_ = frame.camera.position;
    cameraRight_ = frame.camera.rotation * Vec3::Right();
    cameraUp_ = frame.camera.rotation * Vec3::Up();
    cameraForward_ = frame.camera.rotation * Vec3::Forward();
    orthographic_ = frame.camera.orthographic;

    instances.clear();
    meshBatches.clear();
    debugMeshBatches.clear();
    worldVertices.clear();
    worldBatches.clear();
    debugVertices.clear();
    uiVertices.clear();
    uiBatches.clear();

    BuildMeshes(frame, library);
    BuildWorld(frame, font);
    if (frame.debugOverlay) BuildDebug(frame, library);
    BuildUi(frame, font, targetSize);

    stats.meshBatches = static_cast<std::uint32_t>(meshBatches.size());
    stats.worldBatches = static_cast<std::uint32_t>(worldBatches.size());
    stats.uiBatches = static_cast<std::uint32_t>(uiBatches.size());
    stats.debugVertices = static_cast<std::uint32_t>(debugVertices.size());
}

void DrawListBuilder::BuildMeshes(const RenderFrame& frame, const MeshLibrary& library) {
    // Opaque instances sort by mesh so each mesh is one instanced draw; blended ones sort
    // back to front (farthest first) and only consecutive equal meshes share a draw.
    sortKeys_.clear();
    std::uint32_t opaqueCount = 0;
    for (std::uint32_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshInstance& mi = frame.meshes[i];
        if (!library.Get(mi.mesh)) {
            ++stats.unknownMeshes;
            continue;
        }
        bool blended = mi.color.a < kOpaqueAlpha;
        std::uint64_t key;
        if (!blended) {
            key = static_cast<std::uint64_t>(mi.mesh);
            ++opaqueCount;
        } else {
            // Larger depth first: invert an order-preserving bit pattern of the depth.
            float d = ViewDepth(mi.world.Translation());
            std::uint32_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
            key = (1ull << 63) | static_cast<std::uint64_t>(~bits) << 20;
        }
        sortKeys_.emplace_back(key, i);
    }
    std::sort(sortKeys_.begin(), sortKeys_.end());
    for (std::uint32_t k = 0; k < sortKeys_.size(); ++k) {
        const MeshInstance& mi = frame.meshes[sortKeys_[k].second];
        bool blended = k >= opaqueCount;
        auto index = static_cast<std::uint32_t>(instances.size());
        FillInstance(instances.emplace_back(), mi.world, mi.color);
        if (!meshBatches.empty() && meshBatches.back().mesh == mi.mesh &&
            meshBatches.back().blended == blended)
            ++meshBatches.back().instanceCount;
        else
            meshBatches.push_back({mi.mesh, index, 1, blended});
    }
    stats.meshInstances = static_cast<std::uint32_t>(sortKeys_.size());
}

void DrawListBuilder::EndItem(float depth, TextureId texture, std::uint32_t first) {
    auto count = static_cast<std::uint32_t>(scratch_.size()) - first;
    if (count == 0) return;
    items_.push_back({depth, static_cast<std::uint32_t>(items_.size()), first, count, texture});
}

void DrawListBuilder::BuildWorld(const RenderFrame& frame, const FontAtlas& font) {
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

    for (const TextItem& t : frame.worldTexts) {
        glyphs_.clear();
        font.Layout(frame.String(t.text), t.fontSize, t.anchor, t.rectMin, t.rectMax, glyphs_);
        auto first = static_cast<std::uint32_t>(scratch_.size());
        for (const GlyphQuad& g : glyphs_) {
            PushQuad(scratch_, MakeVertex(t.world.MultiplyPoint3x4({g.x0, g.y0, 0}), g.u0, g.v0, t.color),
                     MakeVertex(t.world.MultiplyPoint3x4({g.x0, g.y1, 0}), g.u0, g.v1, t.color),
                     MakeVertex(t.world.MultiplyPoint3x4({g.x1, g.y1, 0}), g.u1, g.v1, t.color),
                     MakeVertex(t.world.MultiplyPoint3x4({g.x1, g.y0, 0}), g.u1, g.v0, t.color));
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
    auto line = [this](Vec3 a, Vec3 b, Rgba c) {
        debugVertices.push_back(MakeVertex(a, 0, 0, c));
        debugVertices.push_back(MakeVertex(b, 0, 0, c));
    };
    for (const DebugLineItem& l : frame.debugLines)
        line(l.a, l.b, l.color);

    for (const DebugShape& s : frame.debugShapes) {
        if (!s.wire) {
            MeshId mesh = s.kind == DebugShapeKind::Box ? meshes::kCube : meshes::kSphere;
            if (!library.Get(mesh)) continue;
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
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) line(corner[i], corner[i | bit], s.color);
        } else {
            constexpr int kSegments = 32;
            float r = s.size.x;
            for (int axis = 0; axis < 3; ++axis) {
                Vec3 prev;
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

void DrawListBuilder::BuildUi(const RenderFrame& frame, const FontAtlas& font, Vec2 targetSize) {
    (void)targetSize;
    for (const UiItem& item : frame.ui) {
        auto first = static_cast<std::uint32_t>(uiVertices.size());
        TextureId texture = item.texture;
        if (item.kind == UiItem::Kind::Rect) {
            float fill = item.filled ? std::clamp(item.fillAmount, 0.0f, 1.0f) : 1.0f;
            Vec2 a = item.min, b = item.max;
            if (fill <= 0.0f || b.x <= a.x || b.y <= a.y) continue;
            Rgba c = item.color;
            if (!item.filled || fill >= 1.0f || item.fillMethod != FillMethod::Radial360) {
                float u1 = 1, v0 = 0;
                if (item.filled && item.fillMethod == FillMethod::Horizontal) {
                    b.x = a.x + (b.x - a.x) * fill;
                    u1 = fill;
                } else if (item.filled && item.fillMethod == FillMethod::Vertical) {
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
        } else {
            texture = textures::kFont;
            glyphs_.clear();
            font.Layout(frame.String(item.text), item.fontSize, item.anchor, item.min, item.max, glyphs_);
            for (const GlyphQuad& g : glyphs_)
                PushQuad(uiVertices, MakeVertex({g.x0, g.y0, 0}, g.u0, g.v0, item.color),
                         MakeVertex({g.x0, g.y1, 0}, g.u0, g.v1, item.color),
                         MakeVertex({g.x1, g.y1, 0}, g.u1, g.v1, item.color),
                         MakeVertex({g.x1, g.y0, 0}, g.u1, g.v0, item.color));
            stats.glyphs += static_cast<std::uint32_t>(glyphs_.size());
        }
        AppendBatch(uiBatches, texture, first, static_cast<std::uint32_t>(uiVertices.size()) - first);
    }
}

} // namespace sc
