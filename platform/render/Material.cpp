// Materials.
#include "platform/render/Material.hpp"

#include "platform/core/Reflect.hpp"

namespace sc {

namespace {
// Keeps a material's colour, shader and named float parameters, and converts the parameters to and
// from records for files. Lookups scan the list in order for an exact name, and setting a value
// goes through the same scan, so a name is held once and keeps its first position.
struct MaterialFloat {
    std::string name;
    float value = 0;
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, name);
        SC_FIELD(v, value);
    }
};
} // namespace

void Material::Fields(FieldVisitor& v) {
    // Parameters are an ordered list of name/value records in files, so that a file keeps the
    // order its author wrote them in.
    std::vector<MaterialFloat> list;
    for (auto& [n, value] : floats_)
        list.push_back({n, value});
    Visit(v, "color", FieldKind::Scene, color_);
    Visit(v, "shader", FieldKind::Scene, shader_);
    Visit(v, "floats", FieldKind::Scene, list);
    if (v.Reads()) {
        // Clearing first drops parameters absent from the list read. Going through SetFloat merges
        // repeated names: a=1, b=2, a=3 becomes a=3, b=2.
        floats_.clear();
        for (auto& f : list)
            SetFloat(f.name, f.value);
    }
}

Material::Material(std::string name, Rgba color) : name_(std::move(name)), color_(color) {}

std::shared_ptr<Material> Material::Create(std::string name, Rgba color) {
    return std::make_shared<Material>(std::move(name), color);
}

// The copy has its own parameter list, so later SetFloat calls on one don't reach the other.
std::shared_ptr<Material> Material::Clone() const {
    auto m = Create(name_ + " (Instance)", color_);
    m->shader_ = shader_;
    m->floats_ = floats_;
    return m;
}

void Material::SetFloat(std::string_view name, float value) {
    for (auto& [n, v] : floats_)
        if (n == name) {
            v = value;
            return;
        }
    floats_.emplace_back(std::string(name), value);
}

float Material::GetFloat(std::string_view name) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return v;
    // A missing name reads the same as a stored 0; HasProperty tells them apart.
    return 0.0f;
}

bool Material::HasProperty(std::string_view name) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return true;
    return false;
}

} // namespace sc
