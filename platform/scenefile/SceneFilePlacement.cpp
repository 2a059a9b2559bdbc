// Placements that load but cannot work, refused once a file's objects all stand where the
// files put them (templates, instances and overrides included):
// - an object with a body or a collider whose world scale is 0 or negative on an axis: a
//   shape without size lets the body sink through the ground, and a mirrored one is a shape
//   physics cannot take (a body or collider needs a scale above 0 on every axis; a mirrored
//   look belongs on a child that carries only the mesh);
// - an object whose world position lies farther out than kMaxPosition on an axis (a parent's
//   placement can carry a child out there, though each gives a position within the limit).
// The error names the file and line that gave the scale or position at fault.
#include "platform/scenefile/SceneFileLoader.hpp"

#include "platform/scenefile/JsonLocate.hpp"

#include <string_view>

namespace sc::scenefile {

namespace {

/// The body or collider type on `g` that needs a positive scale, and on how many axes (2 for
/// the flat world), or null.
const TypeInfo* PhysicsPart(const SceneObject& g, int& axes) {
    for (auto& c : g.components()) {
        if (c->IsDestroyed()) continue;
        for (const TypeInfo* t = &c->Type(); t; t = t->base) {
            const std::string_view name = t->name;
            if (name == "Body" || name == "Collider") {
                axes = 3;
                return &c->Type();
            }
            if (name == "Body2D" || name == "Collider2D") {
                axes = 2;
                return &c->Type();
            }
        }
    }
    return nullptr;
}

float Axis(Vec3 v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

void Walk(SceneObject& g, const std::function<void(SceneObject&)>& visit) {
    visit(g);
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) Walk(*ch, visit);
}

} // namespace

void Loader::CheckPlacements() {
    auto fail = [](const GivenAt* at, const SceneObject& g, const std::string& field,
                   const std::string& why) {
        LoadFault f;
        f.pointer = at ? at->pointer : std::string();
        f.object = g.Path();
        f.field = field;
        f.reason = why;
        if (at && at->file) throw ToError(*at->file, f);
        throw SceneFileError({"?"}, why);
    };
    auto given = [](const auto& table, const Transform& t) -> const GivenAt* {
        auto it = table.find(&t);
        return it == table.end() ? nullptr : &it->second;
    };
    auto check = [&](SceneObject& g) {
        const Transform& tr = g.transform();
        int axes = 0;
        if (const TypeInfo* part = PhysicsPart(g, axes)) {
            const Vec3 world = tr.worldScale();
            for (int i = 0; i < axes; ++i) {
                if (Axis(world, i) > 0) continue;
                // The object itself or the nearest parent whose own scale is 0 or negative on
                // that axis: the file gave it that scale.
                const SceneObject* at = &g;
                while (at && Axis(at->transform().localScale(), i) > 0)
                    at = at->parentObject();
                if (!at) at = &g;
                std::string why =
                    "an object with a body or collider needs a scale above 0 on every axis, found " +
                    DescribeVec(at->transform().localScale());
                if (at != &g) why += ", which '" + g.Path() + "' and its " + part->name + " take";
                fail(given(scaleAt_, at->transform()), *at, "transform.scale", why);
            }
        }
        const Vec3 p = tr.position();
        if (std::fabs(p.x) > kMaxPosition || std::fabs(p.y) > kMaxPosition || std::fabs(p.z) > kMaxPosition) {
            // Name where the object itself was placed, or the nearest parent that was.
            const SceneObject* at = &g;
            while (at && !given(positionAt_, at->transform()))
                at = at->parentObject();
            fail(at ? given(positionAt_, at->transform()) : nullptr, at ? *at : g, "transform.position",
                 "'" + g.Path() + "' stands at " + DescribeVec(p) +
                     ", farther out than 10000000 from the origin (a float is too coarse there for physics "
                     "and drawing)");
        }
    };
    for (auto& root : roots_)
        Walk(*root, check);
    for (auto& a : assets_)
        if (auto* g = dynamic_cast<SceneObject*>(a.get())) Walk(*g, check);
}

} // namespace sc::scenefile
