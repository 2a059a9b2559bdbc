#include "app/GroundMap.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace sc {

namespace {

/// A slab whose top lies within this of height 0 is ground; a solid whose top is higher stands
/// in the way.
constexpr float kGroundTop = 0.15f;

/// A collider's box in its own object's space: centre and half extents.
struct LocalBox {
    const Collider* collider;
    Vec3 centre, half;
};

bool BoxOf(const Collider& c, LocalBox& out) {
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        out = {&c, box->center(), box->size() * 0.5f};
        return true;
    }
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        const auto& points = mesh->points();
        if (points.empty()) {
            out = {&c, {}, {0.5f, 0.5f, 0.5f}}; // the unit cube the ground pieces are
            return true;
        }
        Vec3 lo = points.front(), hi = points.front();
        for (const Vec3& p : points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        out = {&c, (lo + hi) * 0.5f, (hi - lo) * 0.5f};
        return true;
    }
    return false;
}

/// Whether the box covers the world point's column (x, z), widened by `margin` world units.
bool Covers(const LocalBox& b, float x, float z, float margin) {
    const Transform& t = b.collider->transform();
    const Bounds bounds = b.collider->bounds();
    const Vec3 local = t.PointToLocal({x, (bounds.min.y + bounds.max.y) * 0.5f, z});
    const Vec3 scale = t.worldScale();
    const float mx = margin / std::max(std::fabs(scale.x), 1e-4f);
    const float mz = margin / std::max(std::fabs(scale.z), 1e-4f);
    return std::fabs(local.x - b.centre.x) <= b.half.x + mx &&
           std::fabs(local.z - b.centre.z) <= b.half.z + mz;
}

bool Within(const SceneObject& object, const SceneObject& root) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->sceneObject() == &root) return true;
    return false;
}

} // namespace

GroundMap::GroundMap(float cell, float clearance, const SceneObject* ignore) : cell_(cell) {
    std::vector<LocalBox> ground, solid;
    float x0 = std::numeric_limits<float>::max(), x1 = -x0, z0 = x0, z1 = -x0;
    for (SceneObject* root : Scenes::Active().RootObjects())
        for (Collider* c : root->GetAllBelow<Collider>()) {
            if (c->trigger() || !c->enabled()) continue;
            if (ignore && Within(c->sceneObject(), *ignore)) continue;
            LocalBox b;
            if (!BoxOf(*c, b)) continue;
            const Bounds bounds = c->bounds();
            if (bounds.max.y <= kGroundTop && bounds.max.y >= -kGroundTop) {
                ground.push_back(b);
                x0 = std::min(x0, bounds.min.x);
                x1 = std::max(x1, bounds.max.x);
                z0 = std::min(z0, bounds.min.z);
                z1 = std::max(z1, bounds.max.z);
            } else if (bounds.max.y > kGroundTop && bounds.min.y < 2.0f) {
                solid.push_back(b);
            }
        }
    if (ground.empty()) return;
    x0_ = x0;
    z0_ = z0;
    nx_ = static_cast<int>(std::ceil((x1 - x0) / cell_));
    nz_ = static_cast<int>(std::ceil((z1 - z0) / cell_));
    std::vector<unsigned char> onGround(static_cast<std::size_t>(nx_ * nz_), 0), blocked(onGround.size(), 0);
    // Each box marks the cells its bounds reach that it covers: a level of a thousand ground
    // pieces costs a test per piece and cell it touches, not per piece and cell of the map.
    auto mark = [&](const LocalBox& b, float margin, std::vector<unsigned char>& cells) {
        const Bounds bounds = b.collider->bounds();
        const int i0 = std::max(0, static_cast<int>(std::floor((bounds.min.x - margin - x0_) / cell_)));
        const int i1 = std::min(nx_ - 1, static_cast<int>(std::floor((bounds.max.x + margin - x0_) / cell_)));
        const int j0 = std::max(0, static_cast<int>(std::floor((bounds.min.z - margin - z0_) / cell_)));
        const int j1 = std::min(nz_ - 1, static_cast<int>(std::floor((bounds.max.z + margin - z0_) / cell_)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                unsigned char& c = cells[static_cast<std::size_t>(j * nx_ + i)];
                if (!c)
                    c = Covers(b, x0_ + (static_cast<float>(i) + 0.5f) * cell_,
                               z0_ + (static_cast<float>(j) + 0.5f) * cell_, margin);
            }
    };
    for (const LocalBox& b : ground)
        mark(b, 0, onGround);
    for (const LocalBox& b : solid)
        mark(b, clearance, blocked);
    free_.resize(onGround.size());
    for (std::size_t k = 0; k < free_.size(); ++k)
        free_[k] = onGround[k] && !blocked[k];
}

int GroundMap::Index(Vec3 at) const {
    const int i = static_cast<int>(std::floor((at.x - x0_) / cell_));
    const int j = static_cast<int>(std::floor((at.z - z0_) / cell_));
    if (i < 0 || j < 0 || i >= nx_ || j >= nz_) return -1;
    return j * nx_ + i;
}

bool GroundMap::Free(Vec3 at) const {
    const int k = Index(at);
    return k >= 0 && free_[static_cast<std::size_t>(k)];
}

float GroundMap::Distance(Vec3 from, Vec3 to) const {
    const int start = Index(from), goal = Index(to);
    if (start < 0 || goal < 0) return -1;
    // The goal may stand in a cell an obstacle's clearance covers (a cube against a wall):
    // the way ends at the goal's cell all the same.
    std::vector<float> best(free_.size(), std::numeric_limits<float>::max());
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[static_cast<std::size_t>(goal)] = 0;
    open.push({0, goal});
    static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                         {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!open.empty()) {
        const auto [d, k] = open.top();
        open.pop();
        if (d > best[static_cast<std::size_t>(k)]) continue;
        if (k == start) return d;
        const int i = k % nx_, j = k / nx_;
        for (const auto& s : kSteps) {
            const int ni = i + s[0], nj = j + s[1];
            if (ni < 0 || nj < 0 || ni >= nx_ || nj >= nz_) continue;
            const int n = nj * nx_ + ni;
            if (!free_[static_cast<std::size_t>(n)] && n != start) continue;
            // A diagonal step passes between its two neighbours: both free.
            if (s[0] != 0 && s[1] != 0 &&
                (!free_[static_cast<std::size_t>(j * nx_ + ni)] ||
                 !free_[static_cast<std::size_t>(nj * nx_ + i)]))
                continue;
            const float nd = d + cell_ * (s[0] != 0 && s[1] != 0 ? 1.41421356f : 1.0f);
            if (nd < best[static_cast<std::size_t>(n)]) {
                best[static_cast<std::size_t>(n)] = nd;
                open.push({nd, n});
            }
        }
    }
    return -1;
}

} // namespace sc
