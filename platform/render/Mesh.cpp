// Built-in meshes and the mesh library.
#include "platform/render/Mesh.hpp"

#include "platform/core/Check.hpp"
#include "platform/core/Runner.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace sc {

namespace {

// Appends a quad a-b-c-d (counter-clockwise when seen from the side its normal points to,
// in the sense (b - a) x (c - a) = normal) as two triangles.
void AddQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // The offset is read before the corners go in, so quads can be appended to a mesh that already
    // holds vertices: with four there, the new indices are 4, 5, 6, 4, 6, 7.
    auto base = static_cast<std::uint32_t>(m.positions.size());
    for (Vec3 p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.indices.push_back(base + i);
}

} // namespace

// Each face gets its own four vertices and six indices, because corners shared between faces could
// not carry flat normals. BuildMergedBoxes relies on this layout: face f owns vertices f * 4 to f
// * 4 + 3 and indices from f * 6, with every coordinate at -0.5 or +0.5.
MeshData MakeCubeMesh() {
    MeshData m;
    const float h = 0.5f;
    // Each face: corners ordered so that (b - a) x (c - a) points outwards.
    AddQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    AddQuad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    AddQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    AddQuad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    AddQuad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    AddQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

// A single 10 x 10 quad at y = 0 facing up, with no subdivision.
MeshData MakePlaneMesh() {
    MeshData m;
    const float h = 5.0f;
    AddQuad(m, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    return m;
}

// The normal points to -z, so an unrotated quad faces a camera that looks along +z.
MeshData MakeQuadMesh() {
    MeshData m;
    const float h = 0.5f;
    AddQuad(m, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}, {0, 0, -1});
    return m;
}

// Builds a grid of (stacks + 1) * (slices + 1) vertices, then joins neighbouring rows. Both counts
// must be positive, since the angles are divided by them.
MeshData MakeSphereMesh(int slices, int stacks) {
    MeshData m;
    for (int st = 0; st <= stacks; ++st) {
        float phi = kPi * static_cast<float>(st) / static_cast<float>(stacks); // 0 at the top
        // The last column repeats the first at a full turn, so the index a + 1 below needs no
        // wrap-around at the seam.
        for (int sl = 0; sl <= slices; ++sl) {
            float theta = 2.0f * kPi * static_cast<float>(sl) / static_cast<float>(slices);
            Vec3 n{std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
            m.positions.push_back(n * 0.5f);
            m.normals.push_back(n);
        }
    }
    auto row = static_cast<std::uint32_t>(slices + 1);
    for (int st = 0; st < stacks; ++st) {
        for (int sl = 0; sl < slices; ++sl) {
            std::uint32_t a = static_cast<std::uint32_t>(st) * row + static_cast<std::uint32_t>(sl);
            std::uint32_t b = a + row; // one stack down
            // theta grows from +z towards +x, so (a, a + 1, b) would wind inwards.
            if (st != 0) m.indices.insert(m.indices.end(), {a, b, a + 1});
            // Each cell gives two triangles, except at the poles, where a whole row falls on one
            // point and one of the two would have no area. With 12 slices and 8 stacks that leaves
            // 12 * (2 * 8 - 2) = 168 triangles.
            if (st != stacks - 1) m.indices.insert(m.indices.end(), {a + 1, b, b + 1});
        }
    }
    return m;
}

MeshData MakeSpikesMesh() {
    // A low ball with fourteen cones (along the axes and the diagonals), flat-shaded so that
    // every facet catches the light on its own.
    MeshData m = MakeSphereMesh(12, 8);
    // Scaling evenly about the origin leaves the sphere's normals right, so only positions change.
    for (Vec3& p : m.positions)
        p = p * 0.62f; // radius 0.31
    // Adds a facet with vertices of its own. a + b + c points from the origin towards the facet's
    // middle, so a normal against it faces inwards; this works because the shape surrounds the
    // origin, and it frees callers from minding the winding.
    auto triangle = [&](Vec3 a, Vec3 b, Vec3 c) {
        Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
        if (Vec3::Dot(n, a + b + c) < 0) { // wound inwards: turn it round
            std::swap(b, c);
            n = -n;
        }
        auto base = static_cast<std::uint32_t>(m.positions.size());
        for (Vec3 p : {a, b, c}) {
            m.positions.push_back(p);
            m.normals.push_back(n);
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    };
    std::vector<Vec3> axes = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The three bits of c pick the signs of x, y and z: c = 5 gives (1, -1, 1), then normalized.
    for (int c = 0; c < 8; ++c)
        axes.push_back(
            Vec3{(c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f}.Normalized());
    constexpr int kSides = 5;
    for (Vec3 axis : axes) {
        // The cross product with up vanishes for the two vertical axes, so those use right
        // instead. The diagonals have |y| of about 0.58 and stay with up.
        Vec3 side = Vec3::Cross(axis, std::fabs(axis.y) > 0.9f ? Vec3::Right() : Vec3::Up()).Normalized();
        Vec3 other = Vec3::Cross(axis, side);
        // The cones have no base. Their rims lie sqrt(0.24² + 0.13²), about 0.27, from the origin,
        // inside the ball of radius 0.31, so the open ends stay hidden; a wider or farther rim
        // would show them.
        const Vec3 tip = axis * 0.5f, centre = axis * 0.24f;
        for (int k = 0; k < kSides; ++k) {
            float t0 = 2.0f * kPi * static_cast<float>(k) / kSides;
            float t1 = 2.0f * kPi * static_cast<float>(k + 1) / kSides;
            Vec3 p0 = centre + (side * std::cos(t0) + other * std::sin(t0)) * 0.13f;
            Vec3 p1 = centre + (side * std::cos(t1) + other * std::sin(t1)) * 0.13f;
            triangle(p0, p1, tip);
        }
    }
    return m;
}

// A mesh's position in these parallel lists is its id, so reordering them changes the ids of the
// built-in meshes.
MeshLibrary::MeshLibrary() {
    meshes_ = {MakeCubeMesh(), MakePlaneMesh(), MakeQuadMesh(), MakeSphereMesh(), MakeSpikesMesh()};
    names_ = {"cube", "plane", "quad", "sphere", "spikes"};
}

namespace {
// The runner's library, as one of its systems: made on first use, gone with the runner.
struct MeshLibrarySystem final : EngineSystem {
    MeshLibrary library;
};
} // namespace

MeshLibrary& MeshLibrary::Of(Runner& runner) {
    return runner.System<MeshLibrarySystem>().library;
}

// Reuses the id released last before making a new one, so groups that come and go don't grow the
// library. The counter gives each new mesh a different name, as Put would replace a mesh of the
// same name.
MeshId MeshLibrary::TakeBuilt() {
    if (!releasedBuilt_.empty()) {
        const MeshId id = releasedBuilt_.back();
        releasedBuilt_.pop_back();
        return id;
    }
    return Put("#built mesh " + std::to_string(built_++), MeshData{});
}

// Going through Put by name keeps the id, repeats the data checks and raises the revision.
void MeshLibrary::Replace(MeshId id, MeshData data) {
    SC_CHECK(id < meshes_.size(), "a mesh id this library never gave out");
    if (id < names_.size()) Put(names_[id], std::move(data));
}

// Emptying the mesh drops its geometry while the id waits for reuse. An id must be released once
// per TakeBuilt: listed twice, it would be handed to two owners.
void MeshLibrary::ReleaseBuilt(MeshId id) {
    Replace(id, MeshData{});
    releasedBuilt_.push_back(id);
}

// All checks come before the library is touched, so a throw leaves it as it was. Without indices,
// each three positions in a row form a triangle.
MeshId MeshLibrary::Add(std::string_view name, std::vector<Vec3> positions,
                        std::vector<std::uint32_t> indices, std::vector<Vec3> normals) {
    MeshData m;
    if (indices.empty()) {
        if (positions.size() % 3 != 0)
            throw std::invalid_argument("mesh '" + std::string(name) +
                                        "': vertex count is not a multiple of 3");
        for (std::uint32_t i = 0; i < positions.size(); ++i)
            indices.push_back(i);
    }
    if (indices.size() % 3 != 0)
        throw std::invalid_argument("mesh '" + std::string(name) + "': index count is not a multiple of 3");
    for (std::uint32_t i : indices)
        if (i >= positions.size())
            throw std::invalid_argument("mesh '" + std::string(name) + "': index " + std::to_string(i) +
                                        " out of range");
    if (!normals.empty() && normals.size() != positions.size())
        throw std::invalid_argument("mesh '" + std::string(name) +
                                    "': normal count differs from vertex count");
    // Flat normals need unshared vertices, so each triangle gets three of its own: a quad of 4
    // positions and 6 indices ends up with 6 vertices. The winding decides which way the normal
    // points.
    if (normals.empty()) {
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            Vec3 a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
            Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
            for (Vec3 p : {a, b, c}) {
                m.indices.push_back(static_cast<std::uint32_t>(m.positions.size()));
                m.positions.push_back(p);
                m.normals.push_back(n);
            }
        }
    } else {
        m.positions = std::move(positions);
        m.normals = std::move(normals);
        m.indices = std::move(indices);
    }
    m.doubleSided = true;
    MeshId existing = Find(name);
    if (existing != meshes::kInvalid) {
        // The old revision must be read before the assignment overwrites it.
        m.revision = meshes_[existing].revision + 1;
        meshes_[existing] = std::move(m);
        return existing;
    }
    meshes_.push_back(std::move(m));
    names_.emplace_back(name);
    return static_cast<MeshId>(meshes_.size() - 1);
}

// Unlike Add, this keeps the caller's doubleSided flag and needs one normal per vertex; colours
// may be absent or one per vertex.
MeshId MeshLibrary::Put(std::string_view name, MeshData data) {
    if (data.indices.size() % 3 != 0 || data.normals.size() != data.positions.size() ||
        (!data.colors.empty() && data.colors.size() != data.positions.size()))
        throw std::invalid_argument("mesh '" + std::string(name) + "': inconsistent vertex data");
    for (std::uint32_t i : data.indices)
        if (i >= data.positions.size())
            throw std::invalid_argument("mesh '" + std::string(name) + "': index " + std::to_string(i) +
                                        " out of range");
    MeshId existing = Find(name);
    if (existing != meshes::kInvalid) {
        // Counts on from the stored mesh, whatever revision the caller's data carries.
        // MergedMeshGroup hands over a fresh MeshData each time, so its rebuilds would otherwise
        // all bear the same number.
        data.revision = meshes_[existing].revision + 1;
        meshes_[existing] = std::move(data);
        return existing;
    }
    data.revision = 0;
    meshes_.push_back(std::move(data));
    names_.emplace_back(name);
    return static_cast<MeshId>(meshes_.size() - 1);
}

MeshId MeshLibrary::Find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<MeshId>(i);
    return meshes::kInvalid;
}

// Null for an id out of range; a released id still yields its emptied mesh.
const MeshData* MeshLibrary::Get(MeshId id) const {
    return id < meshes_.size() ? &meshes_[id] : nullptr;
}

const std::string& MeshLibrary::Name(MeshId id) const {
    // Static, so the returned reference stays valid for unknown ids too.
    static const std::string unknown;
    return id < names_.size() ? names_[id] : unknown;
}

} // namespace sc
