// Tween animation handlers: small plain objects, each bound to one animatable target (a
// material's colour, a UI graphic's colour, a canvas group's opacity, an image's fill, a
// transform, a camera's field of view), that start tweens on it with one call.
//
// Every operation that starts an animation first stops, without completing, whatever this
// handler started before, so one handler never drives its target with two animations of its
// own. Then it writes the operation's "from" value, if it has one, and makes the new tween
// (kept in `animation`) or sequence (kept in `sequence`); it plays from the tween service's
// next update on. Operations marked immediate write their value and stop nothing.
//
// Ownership: whoever makes a handler owns it; it holds handles to its target and to its last
// tween and sequence. Dropping a handler leaves its tweens running on the target until they
// end; a tween whose target is destroyed ends quietly. An operation on a handler whose target
// is unset or destroyed does nothing and writes one error line naming the handler, the
// operation and the target field.
//
// Every `ease` parameter defaults to Linear, except the colour Blink's, which defaults to
// Flash; `affectAlpha` and `completeMotion` default to false. Durations are seconds of scaled
// game time.
// Depends on platform/tween, platform/render (Material, Camera) and platform/ui.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/tween/Ease.hpp"
#include "platform/tween/Tween.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <memory>
#include <vector>

namespace sc {

/// One step of a multi-step animation: go to `value` over `duration` seconds along `ease`.
template <class T>
struct SequenceNode {
    T value{};
    float duration = 0.0f;
    Ease ease = Ease::Linear;
};

class TweenAnimationHandler {
public:
    virtual ~TweenAnimationHandler() = default;

    /// True from the first animation this handler starts on, for the rest of its life (also
    /// once that animation has ended or been stopped).
    bool IsRunning() const { return animation != nullptr || sequence != nullptr; }
    /// Kills the last single tween, then the last sequence. With `completeMotion` each first
    /// jumps to its end values; without, the target stays where it is.
    void Stop(bool completeMotion = false);
    /// Changes the ease of the last single tween (also mid-play); the sequence is not touched.
    void SetEase(Ease ease);
    /// Makes the last sequence, or when there never was one the last single tween, loop
    /// endlessly; the sequence wins even when it is long dead. Loop counts take effect only
    /// before a tween's first update.
    void EnableLoop();
    /// Makes both the last single tween and the last sequence play once (before their first
    /// update; later it changes nothing).
    void DisableLoop();

protected:
    /// `handlerName` and `targetField` name the handler and its target's field in error lines;
    /// static strings.
    TweenAnimationHandler(const char* handlerName, const char* targetField)
        : handlerName_(handlerName), targetField_(targetField) {}

    /// True when `target` is live; otherwise writes the error line for `operation`.
    bool HasTarget(const RefBase& target, const char* operation) const;
    /// Keeps `tween`, with `ease`, as this handler's single tween.
    void Play(std::shared_ptr<EasedTween> tween, Ease ease);
    /// A new, empty sequence kept as this handler's sequence; append its steps now.
    Sequence& NewSequence();

    /// The last single tween an operation started; never cleared.
    std::shared_ptr<EasedTween> animation;
    /// The last sequence an operation started; never cleared.
    std::shared_ptr<Sequence> sequence;

private:
    const char* handlerName_;
    const char* targetField_;
};

/// Colour and alpha of a material.
class TweenMaterialColorizer : public TweenAnimationHandler {
public:
    /// Binds `targetMaterial` and captures its colour as `defaultColor`.
    explicit TweenMaterialColorizer(Ref<Material> targetMaterial);

    Ref<Material> targetMaterial;
    Rgba defaultColor = Rgba::White();
    float defaultAlpha() const { return defaultColor.a; }

    /// Immediate: alpha = `a`, red, green and blue kept.
    void SetAlpha(float a);
    /// Immediate: colour = `color`; the alpha stays as it is unless `affectAlpha`.
    void SetColor(Rgba color, bool affectAlpha = false);
    /// Alpha set to `fromAlpha`, then tweened to `toAlpha`.
    void Transit(float fromAlpha, float toAlpha, float duration, Ease ease = Ease::Linear);
    /// SetColor(fromColor, affectAlpha), then a colour tween to `toColor`.
    void Transit(Rgba fromColor, Rgba toColor, float duration, Ease ease = Ease::Linear,
                 bool affectAlpha = false);
    /// Alpha set to `fromAlpha`, up to `toAlpha` over `durationIn`, back over `durationOut`
    /// (Flash ease).
    void Blink(float fromAlpha, float toAlpha, float durationIn, float durationOut);
    /// SetColor(fromColor, affectAlpha), to `toColor` over `durationIn`, back to `fromColor`
    /// over `durationOut`.
    void Blink(Rgba fromColor, Rgba toColor, float durationIn, float durationOut, Ease ease = Ease::Flash,
               bool affectAlpha = false);
};

/// Colour and alpha of a UI graphic (a label or an image).
class TweenGraphicColorizer : public TweenAnimationHandler {
public:
    /// Binds the graphic through SetTargetGraphic.
    explicit TweenGraphicColorizer(Ref<Graphic> targetGraphic);

    /// The bound graphic, or null when unset or destroyed.
    Graphic* TargetGraphic() const { return targetGraphic.Get(); }
    /// Binds `graphic` and captures its colour as `defaultColor` again (kept when null).
    void SetTargetGraphic(Ref<Graphic> graphic);

    Rgba defaultColor = Rgba::White();
    float defaultAlpha() const { return defaultColor.a; }

    /// Immediate: alpha = `a`, red, green and blue kept.
    void SetAlpha(float a);
    /// Immediate: colour = `color`; the alpha stays as it is unless `affectAlpha`.
    void SetColor(Rgba color, bool affectAlpha = false);
    /// Alpha set to `fromAlpha`, then tweened to `toAlpha`.
    void Transit(float fromAlpha, float toAlpha, float duration, Ease ease = Ease::Linear);
    /// Alpha tweened to `toAlpha` from where it is.
    void Transit(float toAlpha, float duration, Ease ease = Ease::Linear);
    /// SetColor(fromColor, affectAlpha), then a colour tween to `toColor`.
    void Transit(Rgba fromColor, Rgba toColor, float duration, Ease ease = Ease::Linear,
                 bool affectAlpha = false);
    /// Colour tweened to `toColor` from where it is.
    void Transit(Rgba toColor, float duration, Ease ease = Ease::Linear, bool affectAlpha = false);
    /// A sequence: per node, the alpha to its value over its duration along its ease.
    void Transit(const std::vector<SequenceNode<float>>& alphas);
    /// Alpha set to `fromAlpha`, up to `toAlpha` over `durationIn`, back over `durationOut`
    /// (Flash ease).
    void Blink(float fromAlpha, float toAlpha, float durationIn, float durationOut);
    /// SetColor(fromColor, affectAlpha), to `toColor` over `durationIn`, back to `fromColor`
    /// over `durationOut`.
    void Blink(Rgba fromColor, Rgba toColor, float durationIn, float durationOut, Ease ease = Ease::Flash,
               bool affectAlpha = false);

private:
    Ref<Graphic> targetGraphic;
};

/// Opacity of a canvas group.
class TweenCanvasFader : public TweenAnimationHandler {
public:
    /// Binds `targetCanvasGroup` and captures its alpha as `defaultAlpha`.
    explicit TweenCanvasFader(Ref<CanvasGroup> targetCanvasGroup);

    Ref<CanvasGroup> targetCanvasGroup;
    float defaultAlpha = 1.0f;

    /// Immediate: group alpha = `a`.
    void SetAlpha(float a);
    /// Alpha set to `fromAlpha`, then tweened to `toAlpha`.
    void Transit(float fromAlpha, float toAlpha, float duration, Ease ease = Ease::Linear);
    /// Alpha tweened to `toAlpha` from where it is.
    void Transit(float toAlpha, float duration, Ease ease = Ease::Linear);
    /// Alpha set to `fromAlpha`, up to `toAlpha` over `durationIn`, back over `durationOut`
    /// (Flash ease).
    void Blink(float fromAlpha, float toAlpha, float durationIn, float durationOut);
};

/// Fill amount of a UI image (always Linear).
class TweenImageFiller : public TweenAnimationHandler {
public:
    explicit TweenImageFiller(Ref<Image> targetImage);

    Ref<Image> targetImage;

    /// Fill set to `fromAmount`, then tweened to `toAmount`.
    void Fill(float fromAmount, float toAmount, float duration);
    /// Fill tweened to `toAmount` from where it is.
    void Fill(float toAmount, float duration);
};

/// Scale, position and rotation of a transform. Rotations are absolute Euler angles in
/// degrees, reached the shortest way on each axis, so a full turn does not turn at all.
class TweenTransformer : public TweenAnimationHandler {
public:
    /// Binds `targetTransform` and captures its local scale as `originalScale`.
    explicit TweenTransformer(Ref<Transform> targetTransform);

    Ref<Transform> targetTransform;
    Vec3 originalScale = Vec3::One();

    /// Stops (without completing) and puts the local scale back to `originalScale`.
    void Reset();
    /// Immediate, a running animation goes on: local scale = `size`.
    void SetScale(Vec3 size);
    /// Immediate: local scale = (scale, scale, scale).
    void SetScale(float scale);
    /// Immediate: local position = `localPosition`.
    void SetLocalPosition(Vec3 localPosition);

    /// World position tweened to `toPosition`.
    void Move(Vec3 toPosition, float duration, Ease ease = Ease::Linear);
    /// A sequence of world position tweens, one per node.
    void Move(const std::vector<SequenceNode<Vec3>>& positions);
    /// Local position tweened to `toPosition`.
    void MoveLocal(Vec3 toPosition, float duration, Ease ease = Ease::Linear);
    /// Local height tweened to `toHeight`, x and z staying as they are now.
    void MoveLocal(float toHeight, float duration, Ease ease = Ease::Linear);
    /// A sequence of local position tweens, one per node.
    void MoveLocal(const std::vector<SequenceNode<Vec3>>& positions);
    /// Local height set to `formHeight`, up to `toHeight` in half of `duration` and back in
    /// the other half (InOutSine), x and z staying as they are.
    void FloatLocalPosition(float formHeight, float toHeight, float duration);

    /// Local rotation tweened to Euler angles `targetEuler`.
    void Rotate(Vec3 targetEuler, float duration, Ease ease = Ease::Linear);
    /// Turn about y by `degrees`: positive when `clockwise`, the shortest way.
    void RotateVertical(float degrees, bool clockwise, float duration, Ease ease = Ease::Linear);
    /// RotateVertical by 360 degrees: the same orientation, so the object holds still.
    void RotateVerticalCircle(bool clockwise, float duration, Ease ease = Ease::Linear);
    /// Turn about x by `degrees`: positive when `clockwise`, the shortest way.
    void RotateWheel(float degrees, bool clockwise, float duration, Ease ease = Ease::Linear);
    /// RotateWheel by 360 degrees: the same orientation, so the object holds still.
    void RotateWheelCircle(bool clockwise, float duration, Ease ease = Ease::Linear);

    /// Local scale tweened to `toSize`.
    void Scale(Vec3 toSize, float duration, Ease ease = Ease::Linear);
    /// Local scale tweened to (toScale, toScale, toScale).
    void Scale(float toScale, float duration, Ease ease = Ease::Linear);
    /// Local scale set to `fromSize`, then tweened to `toSize`.
    void Scale(Vec3 fromSize, Vec3 toSize, float duration, Ease ease = Ease::Linear);
    /// Local scale set to (fromScale, ...), then tweened to (toScale, ...).
    void Scale(float fromScale, float toScale, float duration, Ease ease = Ease::Linear);
    /// Local scale set to `fromScale`, to `toScale` over `durationIn`, back over `durationOut`
    /// (Flash ease).
    void ScaleInOut(float fromScale, float toScale, float durationIn, float durationOut);
    /// A sequence of uniform scale tweens, one per node.
    void Scale(const std::vector<SequenceNode<float>>& scales);

private:
    /// Rotation tween to the local Euler angles with `axis` (0: x, 1: y) turned by `degrees`.
    void RotateAxis(int axis, float degrees, bool clockwise, float duration, Ease ease,
                    const char* operation);
};

/// Field of view of a camera.
class TweenCameraHandler : public TweenAnimationHandler {
public:
    explicit TweenCameraHandler(Ref<Camera> camera);

    Ref<Camera> targetCamera;

    /// Vertical field of view tweened to `targetFOV` degrees.
    void TransitFOV(float targetFOV, float duration, Ease ease = Ease::Linear);
};

} // namespace sc
