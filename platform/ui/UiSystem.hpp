// The UI system: lays out every screen canvas each drawn frame into the render frame,
// draws world labels, turns pointer presses into button clicks (a press on a button is the
// button's: the game never sees it), and answers the UI ray cast (every element under a
// screen position, top-most first).
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/UiLayout.hpp"

#include <vector>

namespace sc {

class Canvas;
class Label;
class Graphic;
class SceneObject;

class UiSystem final : public EngineSystem, public FrameContributor {
public:
    /// Draws over the frames of its runner's render system.
    void OnAttached() override;
    /// The running engine's UI system, made on first use.
    static UiSystem& Get();
    static UiSystem* Find();
    /// The UI system of `runner` (components take their own runner's), made on first use / if
    /// it has one.
    static UiSystem& Of(Runner& runner);
    static UiSystem* FindIn(Runner* runner);

    std::vector<Canvas*> canvases; ///< Enabled canvases, in enabling order.
    std::vector<Label*> labels;    ///< Enabled labels (screen and world).

    /// Claims a press of the primary pointer on a button (InputState::ClaimPointer).
    void AfterInput() override;
    /// Clicks: press and release of the primary pointer over the same button.
    void OnUpdate(float scaledDt) override;
    void Contribute(RenderFrame& frame, Vec2 screenSize) override;

    /// Objects of the ray-cast targets under `screenPosition` (pixels), top-most first.
    void RayCastAll(Vec2 screenPosition, Vec2 screenSize, std::vector<SceneObject*>& out);

    /// One laid-out graphic, for drawing and ray casts.
    struct Node {
        Graphic* graphic;
        PixelRect rect;   ///< Pixels.
        float alpha;      ///< Canvas-group opacity.
        float pixelScale; ///< Pixels per canvas unit vertically (font sizes).
        bool raycast;     ///< Hit by ray casts.
    };
    /// Lays out every screen canvas into `nodes` in drawing order.
    void Layout(Vec2 screenSize, std::vector<Node>& nodes);

private:
    std::vector<Node> nodes_;
    std::vector<Canvas*> sorted_;
    std::vector<SceneObject*> hits_;
    Ref<Button> pressed_;
    Ref<Button> shownPressed_; ///< Held down with the pointer over it: drawn pressed.
};

/// Objects of every UI element under `screenPosition` (screen pixels), top-most first.
std::vector<SceneObject*> UiRayCastAll(Vec2 screenPosition);

} // namespace sc
