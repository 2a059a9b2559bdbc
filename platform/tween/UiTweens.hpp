// Tweens of screen-UI elements: a graphic's colour and alpha, a canvas group's alpha and an
// image's fill amount, each bound to its target's handle like the transform tweens.
//
// Header-only for the same reason as RenderTweens.hpp: sc_tween does not link the UI; code
// that has these elements links sc_ui anyway. TweenAlpha on a graphic changes alpha alone; use
// TweenColor to drive all four channels.
// Depends on EngineTweens.hpp, platform/ui/Graphic.hpp and Canvas.hpp.
#pragma once

#include "platform/tween/EngineTweens.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <memory>

namespace sc {

/// Graphic colour (all four channels) to `to` over `duration` seconds.
inline std::shared_ptr<EasedTween> TweenColor(Graphic& g, Rgba to, float duration) {
    Graphic* p = &g;
    return TweenValue(
        g, [p] { return p->color(); }, [p](Rgba c) { p->SetColor(c); }, to, duration);
}

/// Graphic alpha alone to `alpha`.
inline std::shared_ptr<EasedTween> TweenAlpha(Graphic& g, float alpha, float duration) {
    Graphic* p = &g;
    return Tweens().FadeTo(
        ObjectGuard(g), [p] { return p->color(); }, [p](Rgba c) { p->SetColor(c); }, alpha, duration);
}

/// Canvas-group alpha to `alpha`.
inline std::shared_ptr<EasedTween> TweenAlpha(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* p = &group;
    return TweenValue(
        group, [p] { return p->alpha(); }, [p](float a) { p->SetAlpha(a); }, alpha, duration);
}

/// Image fill amount to `amount` (the image clamps what it is given to [0, 1]).
inline std::shared_ptr<EasedTween> TweenFill(Image& image, float amount, float duration) {
    Image* p = &image;
    return TweenValue(
        image, [p] { return p->fillAmount(); }, [p](float a) { p->SetFillAmount(a); }, amount, duration);
}

} // namespace sc
