// Tweens of render objects: material colour and alpha, sprite colour and alpha, and a camera's
// field of view, each bound to its target's handle like the transform tweens.
//
// Header-only on purpose: it reaches the render types only through their inline accessors,
// so sc_tween does not link the renderer; code that has these objects links sc_render anyway.
// The Fade forms change alpha alone and leave red, green and blue to others; to drive all
// four channels towards a colour with a new alpha, use TweenColor.
// Depends on EngineTweens.hpp, platform/render/Material.hpp, Renderers.hpp and Camera.hpp.
#pragma once

#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/tween/EngineTweens.hpp"

#include <memory>

namespace sc {

/// Material colour (all four channels) to `to` over `duration` seconds.
inline std::shared_ptr<EasedTween> TweenColor(Material& m, Rgba to, float duration) {
    Material* p = &m;
    return TweenValue(
        m, [p] { return p->color(); }, [p](Rgba c) { p->SetColor(c); }, to, duration);
}

/// Material alpha alone to `alpha`.
inline std::shared_ptr<EasedTween> TweenAlpha(Material& m, float alpha, float duration) {
    Material* p = &m;
    return Tweens().FadeTo(
        ObjectGuard(m), [p] { return p->color(); }, [p](Rgba c) { p->SetColor(c); }, alpha, duration);
}

/// Sprite colour (all four channels) to `to`.
inline std::shared_ptr<EasedTween> TweenColor(SpriteRenderer& s, Rgba to, float duration) {
    SpriteRenderer* p = &s;
    return TweenValue(
        s, [p] { return p->color(); }, [p](Rgba c) { p->SetColor(c); }, to, duration);
}

/// Sprite alpha alone to `alpha`.
inline std::shared_ptr<EasedTween> TweenAlpha(SpriteRenderer& s, float alpha, float duration) {
    SpriteRenderer* p = &s;
    return Tweens().FadeTo(
        ObjectGuard(s), [p] { return p->color(); }, [p](Rgba c) { p->SetColor(c); }, alpha, duration);
}

/// Vertical field of view to `degrees`.
inline std::shared_ptr<EasedTween> TweenFieldOfView(Camera& c, float degrees, float duration) {
    Camera* p = &c;
    return TweenValue(
        c, [p] { return p->fieldOfView(); }, [p](float v) { p->SetFieldOfView(v); }, degrees, duration);
}

} // namespace sc
