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

enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 2 };
template <>
const EnumInfo& EnumInfoOf<RenderMode>();

class Canvas final : public Component {
    SC_COMPONENT(Canvas, Component)
public:
    static void Reflect(TypeBuilder<Canvas>& t) {
        t.Field("renderMode", &Canvas::renderMode_)
            .Field("referenceResolution", &Canvas::referenceResolution_)
            .Field("widthOrHeightWeight", &Canvas::matchWidthOrHeight_)
            .Field("sortingOrder", &Canvas::sortingOrder_);
    }

    /// Screen space: drawn over the scene in pixels. World space: its texts are world labels.
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode m) { renderMode_ = m; }
    Vec2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vec2 r) { referenceResolution_ = r; }
    /// 0 follows the screen width, 1 the height.
    float widthOrHeightWeight() const { return matchWidthOrHeight_; }
    void SetWidthOrHeightWeight(float m) { matchWidthOrHeight_ = m; }
    /// Canvases with a higher order are drawn later, on top.
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }
    /// Pixels per canvas unit on a screen of `screenSize` pixels.
    float ScaleFactor(Vec2 screenSize) const;

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Vec2 referenceResolution_{1080, 1920};
    float matchWidthOrHeight_ = 0.5f;
    int sortingOrder_ = 0;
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
            .Field("blocksPointer", &CanvasGroup::blocksRaycasts_);
    }

    /// Opacity multiplied into everything under the group, [0, 1].
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    /// False: buttons under the group do not react.
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    /// False: nothing under the group is hit by the UI ray cast.
    bool blocksPointer() const { return blocksRaycasts_; }
    void SetBlocksPointer(bool on) { blocksRaycasts_ = on; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

} // namespace sc
