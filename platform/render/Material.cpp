// Materials.
#include "platform/render/Material.hpp"

namespace sc {

Material::Material(std::string name, Rgba color) : name_(std::move(name)), color_(color) {}

std::shared_ptr<Material> Material::Create(std::string name, Rgba color) {
    return std::make_shared<Material>(std::move(name), color);
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = Create(name_ + " (Instance)", color_);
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
    return 0.0f;
}

bool Material::HasProperty(std::string_view name) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return true;
    return false;
}

} // namespace sc
