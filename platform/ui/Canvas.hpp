// Screen UI containers: the canvas that scales its content with the screen, the
// rectangle placement of UI elements, and canvas groups that fade and block whole subtrees.
//
// Under a canvas, an element's rectangle comes from its UiRect (anchors, pivot,
// size) and its Transform: local position x, y is the pivot's offset from the anchor point
// in canvas units, local scale x, y scales the rectangle about the pivot (and everything
// under it). An element without a UiRect fills its parent.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/UiLayout.hpp"

namespace sc {

/// Where a canvas's content goes: over the scene in screen pixels, or into the world (its
/// labels are world labels).
enum class CanvasPlacement { Screen = 0, World = 1 };
template <>
const EnumInfo& EnumInfoOf<CanvasPlacement>();

class Canvas final : public Component {
    SC_COMPONENT(Canvas, Component)
public:
    static void Reflect(TypeBuilder<Canvas>& t) {
        t.Field("placement", &Canvas::placement_)
            .Field("designSize", &Canvas::designSize_)
            .Field("heightWeight", &Canvas::heightWeight_)
            .Field("drawOrder", &Canvas::drawOrder_);
    }

    CanvasPlacement placement() const { return placement_; }
    void SetPlacement(CanvasPlacement p) { placement_ = p; }
    Vec2 designSize() const { return designSize_; }
    void SetDesignSize(Vec2 r) { designSize_ = r; }
    /// 0 follows the screen width, 1 the height.
    float heightWeight() const { return heightWeight_; }
    void SetHeightWeight(float m) { heightWeight_ = m; }
    /// Canvases with a higher order are drawn later, on top.
    int drawOrder() const { return drawOrder_; }
    void SetDrawOrder(int o) { drawOrder_ = o; }
    /// Pixels per canvas unit on a screen of `screenSize` pixels.
    float ScaleFactor(Vec2 screenSize) const;

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;

private:
    CanvasPlacement placement_ = CanvasPlacement::Screen;
    Vec2 designSize_{1080, 1920};
    float heightWeight_ = 0.5f;
    int drawOrder_ = 0;
};

class UiRect final : public Component {
    SC_COMPONENT(UiRect, Component)
public:
    static void Reflect(TypeBuilder<UiRect>& t) {
        t.Field("anchorMin", &UiRect::anchorMin)
            .Field("anchorMax", &UiRect::anchorMax)
            .Field("pivot", &UiRect::pivot)
            .Field("size", &UiRect::size);
    }

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size{100, 100}; ///< Canvas units beyond the anchor box.
};

class CanvasGroup final : public Component {
    SC_COMPONENT(CanvasGroup, Component)
public:
    static void Reflect(TypeBuilder<CanvasGroup>& t) {
        t.Field("alpha", &CanvasGroup::alpha_)
            .Field("interactable", &CanvasGroup::interactable_)
            .Field("blocksPointer", &CanvasGroup::blocksPointer_);
    }

    /// Opacity multiplied into everything under the group, [0, 1].
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    /// False: buttons under the group do not react.
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    /// False: nothing under the group is hit by the UI ray cast.
    bool blocksPointer() const { return blocksPointer_; }
    void SetBlocksPointer(bool on) { blocksPointer_ = on; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksPointer_ = true;
};

} // namespace sc
