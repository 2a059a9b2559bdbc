// Visible UI elements: the Graphic base (colour, ray-cast target), text labels and images
// with a fill amount.
//
// A Label under a screen canvas is a screen label laid out in its rectangle; any other Label
// (no canvas, or a world canvas) is a world label drawn in its object's local x-y
// plane, read from the side its forward axis points away from. `fontSize` is the line
// height: canvas units for screen labels, local units of the object for world labels.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/render/RenderFrame.hpp"

#include <string>

namespace sc {

template <>
const EnumInfo& EnumInfoOf<TextAlign>();
template <>
const EnumInfo& EnumInfoOf<FillDirection>();

class Graphic : public Component {
    SC_COMPONENT(Graphic, Component)
public:
    static void Reflect(TypeBuilder<Graphic>& t) {
        t.Field("color", &Graphic::color_).Field("pointerTarget", &Graphic::pointerTarget_).Abstract();
    }

    Rgba color() const { return color_; }
    void SetColor(Rgba c) { color_ = c; }
    /// Whether the UI ray cast can hit this element.
    bool pointerTarget() const { return pointerTarget_; }
    void SetPointerTarget(bool on) { pointerTarget_ = on; }

protected:
    Rgba color_ = Rgba::White();
    bool pointerTarget_ = true;
};

class Label final : public Graphic {
    SC_COMPONENT(Label, Graphic)
public:
    static void Reflect(TypeBuilder<Label>& t) {
        t.Field("text", &Label::text_)
            .Field("fontSize", &Label::fontSize_)
            .Field("alignment", &Label::alignment_)
            .Field("outlineColor", &Label::outlineColor_)
            .Field("outlineWidth", &Label::outlineWidth_);
    }

    const std::string& text() const { return text_; }
    void SetText(std::string s) { text_ = std::move(s); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAlign alignment() const { return alignment_; }
    void SetAlignment(TextAlign a) { alignment_ = a; }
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
    TextAlign alignment_ = TextAlign::Center;
    Rgba outlineColor_{0, 0, 0, 0};
    float outlineWidth_ = 0.08f;
};

/// Plain: the image is drawn whole. Fill: only `fillAmount` of it, in its fill direction.
enum class ImageMode { Plain = 0, Fill = 1 };
template <>
const EnumInfo& EnumInfoOf<ImageMode>();

class Image final : public Graphic {
    SC_COMPONENT(Image, Graphic)
public:
    static void Reflect(TypeBuilder<Image>& t) {
        t.Field("sprite", &Image::sprite_)
            .Field("mode", &Image::mode_)
            .Field("fillDirection", &Image::fillDirection_)
            .Field("fillAmount", &Image::fillAmount_)
            .Field("cornerRadius", &Image::cornerRadius_);
    }

    /// "" (plain) or "circle".
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string s) { sprite_ = std::move(s); }
    /// Images in the Fill mode show only `fillAmount` of themselves.
    ImageMode mode() const { return mode_; }
    void SetMode(ImageMode m) { mode_ = m; }
    FillDirection fillDirection() const { return fillDirection_; }
    void SetFillDirection(FillDirection m) { fillDirection_ = m; }
    float fillAmount() const { return fillAmount_; }
    /// Clamped to [0, 1].
    void SetFillAmount(float a);
    /// Canvas units; rounds the corners of an image drawn whole (buttons, panels).
    float cornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = r; }

private:
    std::string sprite_;
    ImageMode mode_ = ImageMode::Plain;
    FillDirection fillDirection_ = FillDirection::Around;
    float fillAmount_ = 1.0f;
    float cornerRadius_ = 0.0f;
};

} // namespace sc
