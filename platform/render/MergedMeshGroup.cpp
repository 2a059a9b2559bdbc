// Merged meshes of standing pieces: hidden faces dropped, rebuilt only when they change.
#include "platform/render/MergedMeshGroup.hpp"

#include "platform/render/SceneRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace sc {

namespace {

// Below this alpha the draw list blends an instance, after the opaque ones; such a piece
// keeps its place in that order by being drawn on its own.
constexpr float kOpaqueAlpha = 0.999f;

// Faces meet when their planes and rectangles agree on a grid this fine (world units): pieces
// laid side by side by a level's numbers differ in the last bits of their edges.
constexpr float kGrid = 1024.0f;

std::int64_t OnGrid(float v) {
    return std::llround(static_cast<double>(v) * kGrid);
}

// A face of one box: the axis it faces along, the side (0: towards +, 1: towards -), its
// plane and its rectangle on the grid.
struct FaceKey {
    std::uint32_t axis;
    std::int64_t plane, u0, u1, v0, v1;
    std::uint32_t side;
    std::uint32_t face; // box * 6 + face of the cube mesh

    auto Place() const { return std::tie(axis, plane, u0, u1, v0, v1); }
};

const MeshData& Cube() {
    static const MeshData cube = MakeCubeMesh();
    return cube;
}

// Axis and side of a face of the cube mesh, from its normal.
void FaceAxis(const MeshData& cube, std::size_t face, std::uint32_t& axis, std::uint32_t& side) {
    const Vec3 n = cube.normals[face * 4];
    axis = std::fabs(n.x) > 0.5f ? 0 : std::fabs(n.y) > 0.5f ? 1 : 2;
    side = n[static_cast<int>(axis)] > 0 ? 0 : 1;
}

} // namespace

void BuildMergedBoxes(const std::vector<MergedBox>& boxes, MeshData& out) {
    const MeshData& cube = Cube();
    const std::size_t faces = cube.positions.size() / 4;
    std::vector<FaceKey> keys;
    keys.reserve(boxes.size() * faces);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const MergedBox& box = boxes[b];
        for (std::size_t f = 0; f < faces; ++f) {
            FaceKey k{};
            FaceAxis(cube, f, k.axis, k.side);
            const int a = static_cast<int>(k.axis), u = (a + 1) % 3, v = (a + 2) % 3;
            k.plane = OnGrid(k.side == 0 ? box.max[a] : box.min[a]);
            k.u0 = OnGrid(box.min[u]);
            k.u1 = OnGrid(box.max[u]);
            k.v0 = OnGrid(box.min[v]);
            k.v1 = OnGrid(box.max[v]);
            k.face = static_cast<std::uint32_t>(b * faces + f);
            keys.push_back(k);
        }
    }
    std::sort(keys.begin(), keys.end(), [](const FaceKey& x, const FaceKey& y) {
        return std::tie(x.axis, x.plane, x.u0, x.u1, x.v0, x.v1, x.side) <
               std::tie(y.axis, y.plane, y.u0, y.u1, y.v0, y.v1, y.side);
    });
    // Faces on one place that look both ways are pressed together: none of them shows.
    std::vector<bool> hidden(boxes.size() * faces, false);
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        bool both = false;
        while (j < keys.size() && keys[j].Place() == keys[i].Place()) {
            both = both || keys[j].side != keys[i].side;
            ++j;
        }
        if (both)
            for (std::size_t k = i; k < j; ++k)
                hidden[keys[k].face] = true;
        i = j;
    }

    out.positions.clear();
    out.normals.clear();
    out.colors.clear();
    out.indices.clear();
    out.doubleSided = false;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const MergedBox& box = boxes[b];
        for (std::size_t f = 0; f < faces; ++f) {
            if (hidden[b * faces + f]) continue;
            const auto base = static_cast<std::uint32_t>(out.positions.size());
            for (std::size_t c = 0; c < 4; ++c) {
                // The cube's corners lie at -0.5 and +0.5 on every axis.
                const Vec3 local = cube.positions[f * 4 + c];
                out.positions.push_back({local.x < 0 ? box.min.x : box.max.x,
                                         local.y < 0 ? box.min.y : box.max.y,
                                         local.z < 0 ? box.min.z : box.max.z});
                out.normals.push_back(cube.normals[f * 4 + c]);
                out.colors.push_back(box.color);
            }
            for (std::size_t i = 0; i < 6; ++i)
                out.indices.push_back(base + cube.indices[f * 6 + i] - static_cast<std::uint32_t>(f * 4));
        }
    }
}

bool AxisAlignedBox(const Mat4& w, Vec3& min, Vec3& max) {
    for (float v : w.m)
        if (!std::isfinite(v)) return false;
    const float sx = std::fabs(w.m[0]), sy = std::fabs(w.m[5]), sz = std::fabs(w.m[10]);
    const float tolerance = 1e-6f * std::max({sx, sy, sz});
    for (int i : {1, 2, 4, 6, 8, 9})
        if (std::fabs(w.m[i]) > tolerance) return false;
    if (w.m[3] != 0 || w.m[7] != 0 || w.m[11] != 0 || w.m[15] != 1) return false;
    const Vec3 centre{w.m[12], w.m[13], w.m[14]}, half{sx * 0.5f, sy * 0.5f, sz * 0.5f};
    min = centre - half;
    max = centre + half;
    return true;
}

bool MergedMeshGroup::Take(const MeshInstance& mi) {
    if (mi.mesh != meshes::kCube || mi.color.a < kOpaqueAlpha ||
        (mi.outlineColor.a > 0 && mi.outlineWidth > 0))
        return false;
    MergedBox box;
    if (!AxisAlignedBox(mi.world, box.min, box.max)) return false;
    box.color = mi.color;
    auto part = std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) {
        return p.pattern == mi.pattern && p.castShadows == mi.castShadows;
    });
    if (part == parts_.end()) {
        part = parts_.emplace(parts_.end());
        part->pattern = mi.pattern;
        part->castShadows = mi.castShadows;
    }
    part->taken.push_back(box);
    return true;
}

void MergedMeshGroup::Finish(RenderFrame& frame) {
    mergedCount_ = 0;
    for (Part& p : parts_) {
        if (p.taken != p.built) {
            // Merged meshes live in the runner's library as meshes of the engine's own building: a
            // mesh freed by a group that went (a level unloaded) is taken again by the next one.
            MeshLibrary& library = MeshLibrary::Of(runner());
            if (p.mesh == meshes::kInvalid) p.mesh = library.TakeBuilt();
            BuildMergedBoxes(p.taken, scratch_);
            library.Replace(p.mesh, std::move(scratch_));
            scratch_ = MeshData{};
            p.built.swap(p.taken);
            ++rebuilds_;
        }
        p.taken.clear();
        if (p.built.empty()) continue;
        MeshInstance& mi = frame.meshes.emplace_back();
        mi.mesh = p.mesh;
        mi.color = Rgba::White();
        mi.pattern = p.pattern;
        mi.castShadows = p.castShadows;
        mergedCount_ += p.built.size();
    }
}

void MergedMeshGroup::ReleaseMeshes() {
    for (Part& p : parts_) {
        if (p.mesh == meshes::kInvalid) continue;
        MeshLibrary::Of(runner()).ReleaseBuilt(p.mesh);
    }
    parts_.clear();
    mergedCount_ = 0;
}

void MergedMeshGroup::OnEnabledInternal() {
    SetParticipation(RenderSystem::Of(runner()).meshGroups, this, true);
}

void MergedMeshGroup::OnDisabledInternal() {
    if (RenderSystem* rs = RenderSystem::FindIn(FindRunner())) SetParticipation(rs->meshGroups, this, false);
    ReleaseMeshes();
}

} // namespace sc
