// Materials: a colour, named float parameters ("width", "heigth", ...) and the shader that
// draws with them, shared between renderers as scene assets. A renderer may take its own copy on first access
// (see Renderer::material()), after which changes to it touch that renderer alone.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/core/Object.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sc {

class FieldVisitor;

class Material final : public Object {
public:
    static constexpr const char* kTypeName = "Material";

    explicit Material(std::string name = "Material", Rgba color = Rgba::White());
    /// A material owned by a shared_ptr, as handles require.
    static std::shared_ptr<Material> Create(std::string name = "Material", Rgba color = Rgba::White());
    /// A new material with this one's colour and parameters, named "<name> (Instance)".
    std::shared_ptr<Material> Clone() const;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    std::string DisplayName() const override { return name_; }

    Rgba color() const { return color_; }
    void SetColor(Rgba c) { color_ = c; }

    /// How renderers draw with this material. Every renderer takes its colour; besides,
    /// kDashedStroke has line renderers draw dashes "width" world units long with gaps of
    /// "heigth" between them (a solid line while either is 0 or less). Empty: the standard
    /// shader, the colour alone.
    static constexpr const char* kDashedStroke = "Dashed Stroke";
    const std::string& shader() const { return shader_; }
    void SetShader(std::string s) { shader_ = std::move(s); }

    /// Sets (or adds) a named float parameter.
    void SetFloat(std::string_view name, float value);
    /// The parameter's value, 0 when the material has none of that name.
    float GetFloat(std::string_view name) const;
    bool HasProperty(std::string_view name) const;
    const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }

    /// Scene data: `{"color": [r, g, b, a], "shader": "Dashed Stroke",
    /// "floats": [{"name": "width", "value": 0.2}]}`.
    void Fields(FieldVisitor& v);

private:
    std::string name_;
    Rgba color_;
    std::string shader_;
    std::vector<std::pair<std::string, float>> floats_;
};

} // namespace sc
