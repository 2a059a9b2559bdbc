// Visible UI elements: the Graphic base (colour, ray-cast target), text labels and images
// with a fill amount.
//
// A Text under a screen-space canvas is a screen label laid out in its rectangle; any other
// Text (no canvas, or a world-space one) is a world label drawn in its object's local x-y
// plane, read from the side its forward axis points away from. `fontSize` is the line
// height: canvas units for screen labels, local units of the object for world labels.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/render/RenderFrame.hpp"

#include <string>

namespace sc {

template <>
const EnumInfo& EnumInfoOf<TextAnchor>();
template <>
const EnumInfo& EnumInfoOf<FillMethod>();

class Graphic : public Component {
    SC_COMPONENT(Graphic, Component)
public:
    static void Reflect(TypeBuilder<Graphic>& t) {
        t.Field("color", &Graphic::color_).Field("pointerTarget", &Graphic::raycastTarget_).Abstract();
    }

    Rgba color() const { return color_; }
    void SetColor(Rgba c) { color_ = c; }
    /// Whether the UI ray cast can hit this element.
    bool pointerTarget() const { return raycastTarget_; }
    void SetPointerTarget(bool on) { raycastTarget_ = on; }

protected:
    Rgba color_ = Rgba::White();
    bool raycastTarget_ = true;
};

class Text final : public Graphic {
    SC_COMPONENT(Text, Graphic)
public:
    static void Reflect(TypeBuilder<Text>& t) {
        t.Field("text", &Text::text_)
            .Field("fontSize", &Text::fontSize_)
            .Field("alignment", &Text::alignment_)
            .Field("outlineColor", &Text::outlineColor_)
            .Field("outlineWidth", &Text::outlineWidth_);
    }

    const std::string& text() const { return text_; }
    void SetText(std::string s) { text_ = std::move(s); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    /// A rim of this colour around the glyphs (alpha 0: none), `outlineWidth` of the line
    /// height wide; keeps numbers readable on any background.
    Rgba outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }
    void SetOutline(Rgba color, float width) {
        outlineColor_ = color;
        outlineWidth_ = width;
    }

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;

private:
    std::string text_;
    float fontSize_ = 36.0f;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    Rgba outlineColor_{0, 0, 0, 0};
    float outlineWidth_ = 0.08f;
};

enum class ImageType { Simple = 0, Filled = 3 };
template <>
const EnumInfo& EnumInfoOf<ImageType>();

class Image final : public Graphic {
    SC_COMPONENT(Image, Graphic)
public:
    static void Reflect(TypeBuilder<Image>& t) {
        t.Field("sprite", &Image::sprite_)
            .Field("type", &Image::type_)
            .Field("fillMethod", &Image::fillMethod_)
            .Field("fillAmount", &Image::fillAmount_)
            .Field("cornerRadius", &Image::cornerRadius_);
    }

    /// "" (plain) or "circle".
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string s) { sprite_ = std::move(s); }
    /// Filled images show only `fillAmount` of themselves.
    ImageType type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    float fillAmount() const { return fillAmount_; }
    /// Clamped to [0, 1].
    void SetFillAmount(float a);
    /// Canvas units; rounds the corners of an image drawn whole (buttons, panels).
    float cornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = r; }

private:
    std::string sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    float cornerRadius_ = 0.0f;
};

} // namespace sc
