// Materials as scene assets, for as long as the render module does not register Material
// itself: the app declares it through the material's public interface. A registration by
// the render module takes precedence (this one steps aside when it finds one).
//
// In a scene file: "materials": {"yellow": {"color": [r, g, b, a],
//                                           "floats": [{"name": "width", "value": 0.2}]}}
#if SC_HAVE_RENDER
#include "platform/core/Reflect.hpp"
#include "platform/render/Material.hpp"

namespace sc {
namespace {

struct MaterialFloat {
    std::string name;
    float value = 0;
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, name);
        SC_FIELD(v, value);
    }
};

void VisitMaterial(Object& o, FieldVisitor& v) {
    auto& m = static_cast<Material&>(o);
    Rgba color = m.color();
    std::vector<MaterialFloat> floats;
    for (auto& [name, value] : m.floats())
        floats.push_back({name, value});
    Visit(v, "color", FieldKind::Scene, color);
    Visit(v, "floats", FieldKind::Scene, floats);
    if (v.Reads()) {
        m.SetColor(color);
        for (auto& f : floats)
            m.SetFloat(f.name, f.value);
    }
}

[[maybe_unused]] const bool materialRegistered = [] {
    if (AssetRegistry::Instance().Find(Material::kTypeName)) return false;
    AssetTypeInfo info;
    info.name = Material::kTypeName;
    info.create = [] { return std::make_shared<Material>(); };
    info.visitFields = VisitMaterial;
    info.setName = [](Object& o, const std::string& n) { static_cast<Material&>(o).SetName(n); };
    info.isInstance = [](const Object& o) { return dynamic_cast<const Material*>(&o) != nullptr; };
    AssetRegistry::Instance().Add(std::move(info));
    return true;
}();

} // namespace
} // namespace sc
#endif
