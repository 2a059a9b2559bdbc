/*
 * Starts, replaces and stops animations on one target: a material's or graphic's colour, a canvas
 * group's alpha, an image's fill, a transform's position, rotation or scale, a camera's field of
 * view. An animating method checks its target with HasTarget, calls Stop, may write a starting
 * value, and then stores a single tween through Play or a chain of steps through NewSequence. The
 * base class holds those two handles, which is how Stop, SetEase and the loop switches reach what
 * the derived handlers started.
 */
#include "Scripts/Utilites/TweenAnimationHandler.hpp"

#include "platform/core/Log.hpp"
#include "platform/tween/EngineTweens.hpp"
#include "platform/tween/RenderTweens.hpp"
#include "platform/tween/UiTweens.hpp"

#include <string>

namespace sc {

namespace {

// The colour tweens of materials and graphics, which share them. Both take the target's
// colour at the moment the tween is made, not when it starts playing: an alpha tween thereby
// drives all four channels and holds red, green and blue where they were at the call.

template <class T>
std::shared_ptr<EasedTween> AlphaTween(T& target, float alpha, float duration) {
    Rgba to = target.color();
    to.a = alpha;
    return TweenColor(target, to, duration);
}

template <class T>
std::shared_ptr<EasedTween> ColorTween(T& target, Rgba color, float duration, bool affectAlpha) {
    // Without affectAlpha the end colour takes over the target's present alpha: with the target at
    // alpha 0.4, a request for (1, 0, 0, 1) becomes a tween towards (1, 0, 0, 0.4).
    if (!affectAlpha) color.a = target.color().a;
    return TweenColor(target, color, duration);
}

template <class T>
void SetAlphaOf(T& target, float a) {
    Rgba c = target.color();
    c.a = a;
    target.SetColor(c);
}

// The immediate counterpart of ColorTween: with affectAlpha off, the alpha stays as it was for
// ColorTween to read next.
template <class T>
void SetColorOf(T& target, Rgba color, bool affectAlpha) {
    if (!affectAlpha) color.a = target.color().a;
    target.SetColor(color);
}

// Hands back the tween it was given, so a step can be built and eased inside an Append call. The
// tween must not be null.
std::shared_ptr<EasedTween> Eased(std::shared_ptr<EasedTween> tween, Ease ease) {
    tween->SetEase(ease);
    return tween;
}

Vec3 Uniform(float s) {
    return {s, s, s};
}

} // namespace

// ---- TweenAnimationHandler ----

void TweenAnimationHandler::Stop(bool completeMotion) {
    // Killing a dead tween does nothing, so a handler may stop as often as it likes.
    if (animation) animation->Kill(completeMotion);
    // Play fills one handle and NewSequence the other, and neither clears its counterpart, so both
    // have to be checked. The handles stay set after the kill.
    if (sequence) sequence->Kill(completeMotion);
}

// Reaches the single tween from Play; the steps of a sequence keep the eases they were appended
// with.
void TweenAnimationHandler::SetEase(Ease ease) {
    if (animation) animation->SetEase(ease);
}

void TweenAnimationHandler::EnableLoop() {
    if (sequence)
        sequence->Repeat(-1);
    else if (animation)
        animation->Repeat(-1);
}

// Resets both handles, so it need not know which of them EnableLoop picked.
void TweenAnimationHandler::DisableLoop() {
    if (animation) animation->Repeat(1);
    if (sequence) sequence->Repeat(1);
}

// Callers return on false before they reach Stop, so a call without a target leaves a running
// animation alone. The error line names the method and the field, as in "TweenImageFiller.Fill:
// target 'targetImage' is not set, nothing done".
bool TweenAnimationHandler::HasTarget(const RefBase& target, const char* operation) const {
    if (target) return true;
    DevLog::Error(std::string(handlerName_) + "." + operation + ": target '" + targetField_ + "' " +
                  (target.IsUnset() ? "is not set" : "has been destroyed") + ", nothing done");
    return false;
}

// Callers stop the old tween first: the assignment drops the handler's hold on it, and Stop could
// then no longer reach it. The tween must not be null.
void TweenAnimationHandler::Play(std::shared_ptr<EasedTween> tween, Ease ease) {
    tween->SetEase(ease);
    animation = std::move(tween);
}

// Replaces the stored sequence with an empty one and returns it for appending. As with Play, Stop
// has to come first, or the earlier sequence could go on out of the handler's reach.
Sequence& TweenAnimationHandler::NewSequence() {
    sequence = Tweens().MakeSequence();
    return *sequence;
}

// ---- TweenMaterialColorizer ----

TweenMaterialColorizer::TweenMaterialColorizer(Ref<Material> target)
    : TweenAnimationHandler("TweenMaterialColorizer", "targetMaterial") {
    targetMaterial = target;
    // Remembers the colour found at construction; with no live target, defaultColor keeps its
    // initial value.
    if (Material* m = targetMaterial.Get()) defaultColor = m->color();
}

// Writes straight to the material without calling Stop, so a tween in progress is left running and
// can overwrite the value.
void TweenMaterialColorizer::SetAlpha(float a) {
    if (!HasTarget(targetMaterial, "SetAlpha")) return;
    SetAlphaOf(*targetMaterial, a);
}

void TweenMaterialColorizer::SetColor(Rgba color, bool affectAlpha) {
    if (!HasTarget(targetMaterial, "SetColor")) return;
    SetColorOf(*targetMaterial, color, affectAlpha);
}

void TweenMaterialColorizer::Transit(float fromAlpha, float toAlpha, float duration, Ease ease) {
    if (!HasTarget(targetMaterial, "Transit")) return;
    // Stop comes before the starting alpha is written and before AlphaTween reads the colour;
    // otherwise the old tween could still change both. The other animating methods keep the same
    // order.
    Stop();
    SetAlphaOf(*targetMaterial, fromAlpha);
    Play(AlphaTween(*targetMaterial, toAlpha, duration), ease);
}

void TweenMaterialColorizer::Transit(Rgba fromColor, Rgba toColor, float duration, Ease ease,
                                     bool affectAlpha) {
    if (!HasTarget(targetMaterial, "Transit")) return;
    Stop();
    SetColorOf(*targetMaterial, fromColor, affectAlpha);
    Play(ColorTween(*targetMaterial, toColor, duration, affectAlpha), ease);
}

void TweenMaterialColorizer::Blink(float fromAlpha, float toAlpha, float durationIn, float durationOut) {
    if (!HasTarget(targetMaterial, "Blink")) return;
    Stop();
    Material& m = *targetMaterial;
    SetAlphaOf(m, fromAlpha);
    // Both steps are made before the sequence plays, so they share the red, green and blue read
    // now. Blink(1, 0, 0.1, 0.3) sets alpha 1, goes to 0 in 0.1 and returns to 1 in 0.3, which is
    // 0.4 in total.
    NewSequence()
        .Append(Eased(AlphaTween(m, toAlpha, durationIn), Ease::Flash))
        .Append(Eased(AlphaTween(m, fromAlpha, durationOut), Ease::Flash));
}

void TweenMaterialColorizer::Blink(Rgba fromColor, Rgba toColor, float durationIn, float durationOut,
                                   Ease ease, bool affectAlpha) {
    if (!HasTarget(targetMaterial, "Blink")) return;
    Stop();
    Material& m = *targetMaterial;
    SetColorOf(m, fromColor, affectAlpha);
    NewSequence()
        .Append(Eased(ColorTween(m, toColor, durationIn, affectAlpha), ease))
        .Append(Eased(ColorTween(m, fromColor, durationOut, affectAlpha), ease));
}

// ---- TweenGraphicColorizer ----

TweenGraphicColorizer::TweenGraphicColorizer(Ref<Graphic> target)
    : TweenAnimationHandler("TweenGraphicColorizer", "targetGraphic") {
    SetTargetGraphic(target);
}

// Retargeting also moves defaultColor to the new graphic's current colour. An unset or destroyed
// graphic leaves the earlier defaultColor in place, and later calls then fail in HasTarget.
void TweenGraphicColorizer::SetTargetGraphic(Ref<Graphic> graphic) {
    targetGraphic = graphic;
    if (Graphic* g = targetGraphic.Get()) defaultColor = g->color();
}

void TweenGraphicColorizer::SetAlpha(float a) {
    if (!HasTarget(targetGraphic, "SetAlpha")) return;
    SetAlphaOf(*targetGraphic, a);
}

void TweenGraphicColorizer::SetColor(Rgba color, bool affectAlpha) {
    if (!HasTarget(targetGraphic, "SetColor")) return;
    SetColorOf(*targetGraphic, color, affectAlpha);
}

void TweenGraphicColorizer::Transit(float fromAlpha, float toAlpha, float duration, Ease ease) {
    if (!HasTarget(targetGraphic, "Transit")) return;
    Stop();
    SetAlphaOf(*targetGraphic, fromAlpha);
    Play(AlphaTween(*targetGraphic, toAlpha, duration), ease);
}

// No starting value is written, so the fade sets off from the alpha the stopped animation left
// behind.
void TweenGraphicColorizer::Transit(float toAlpha, float duration, Ease ease) {
    if (!HasTarget(targetGraphic, "Transit")) return;
    Stop();
    Play(AlphaTween(*targetGraphic, toAlpha, duration), ease);
}

void TweenGraphicColorizer::Transit(Rgba fromColor, Rgba toColor, float duration, Ease ease,
                                    bool affectAlpha) {
    if (!HasTarget(targetGraphic, "Transit")) return;
    Stop();
    SetColorOf(*targetGraphic, fromColor, affectAlpha);
    Play(ColorTween(*targetGraphic, toColor, duration, affectAlpha), ease);
}

void TweenGraphicColorizer::Transit(Rgba toColor, float duration, Ease ease, bool affectAlpha) {
    if (!HasTarget(targetGraphic, "Transit")) return;
    Stop();
    Play(ColorTween(*targetGraphic, toColor, duration, affectAlpha), ease);
}

void TweenGraphicColorizer::Transit(const std::vector<SequenceNode<float>>& alphas) {
    if (!HasTarget(targetGraphic, "Transit")) return;
    Stop();
    Graphic& g = *targetGraphic;
    // One step per node, in list order. The end colours are worked out here, before playback, so
    // red, green and blue aim at the values read now and the nodes change alpha alone. An empty
    // list still stops the old animation and leaves a sequence without steps.
    Sequence& s = NewSequence();
    for (const SequenceNode<float>& node : alphas)
        s.Append(Eased(AlphaTween(g, node.value, node.duration), node.ease));
}

void TweenGraphicColorizer::Blink(float fromAlpha, float toAlpha, float durationIn, float durationOut) {
    if (!HasTarget(targetGraphic, "Blink")) return;
    Stop();
    Graphic& g = *targetGraphic;
    SetAlphaOf(g, fromAlpha);
    NewSequence()
        .Append(Eased(AlphaTween(g, toAlpha, durationIn), Ease::Flash))
        .Append(Eased(AlphaTween(g, fromAlpha, durationOut), Ease::Flash));
}

void TweenGraphicColorizer::Blink(Rgba fromColor, Rgba toColor, float durationIn, float durationOut,
                                  Ease ease, bool affectAlpha) {
    if (!HasTarget(targetGraphic, "Blink")) return;
    Stop();
    Graphic& g = *targetGraphic;
    SetColorOf(g, fromColor, affectAlpha);
    NewSequence()
        .Append(Eased(ColorTween(g, toColor, durationIn, affectAlpha), ease))
        .Append(Eased(ColorTween(g, fromColor, durationOut, affectAlpha), ease));
}

// ---- TweenCanvasFader ----

TweenCanvasFader::TweenCanvasFader(Ref<CanvasGroup> target)
    : TweenAnimationHandler("TweenCanvasFader", "targetCanvasGroup") {
    targetCanvasGroup = target;
    if (CanvasGroup* g = targetCanvasGroup.Get()) defaultAlpha = g->alpha();
}

void TweenCanvasFader::SetAlpha(float a) {
    if (!HasTarget(targetCanvasGroup, "SetAlpha")) return;
    targetCanvasGroup->SetAlpha(a);
}

void TweenCanvasFader::Transit(float fromAlpha, float toAlpha, float duration, Ease ease) {
    if (!HasTarget(targetCanvasGroup, "Transit")) return;
    Stop();
    targetCanvasGroup->SetAlpha(fromAlpha);
    Play(TweenAlpha(*targetCanvasGroup, toAlpha, duration), ease);
}

void TweenCanvasFader::Transit(float toAlpha, float duration, Ease ease) {
    if (!HasTarget(targetCanvasGroup, "Transit")) return;
    Stop();
    Play(TweenAlpha(*targetCanvasGroup, toAlpha, duration), ease);
}

void TweenCanvasFader::Blink(float fromAlpha, float toAlpha, float durationIn, float durationOut) {
    if (!HasTarget(targetCanvasGroup, "Blink")) return;
    Stop();
    CanvasGroup& g = *targetCanvasGroup;
    g.SetAlpha(fromAlpha);
    NewSequence()
        .Append(Eased(TweenAlpha(g, toAlpha, durationIn), Ease::Flash))
        .Append(Eased(TweenAlpha(g, fromAlpha, durationOut), Ease::Flash));
}

// ---- TweenImageFiller ----

TweenImageFiller::TweenImageFiller(Ref<Image> target)
    : TweenAnimationHandler("TweenImageFiller", "targetImage") {
    targetImage = target;
}

// The amount jumps to fromAmount at once and then moves at constant speed, the ease being fixed:
// Fill(0, 1, 2) passes 0.5 after 1.
void TweenImageFiller::Fill(float fromAmount, float toAmount, float duration) {
    if (!HasTarget(targetImage, "Fill")) return;
    Stop();
    targetImage->SetFillAmount(fromAmount);
    Play(TweenFill(*targetImage, toAmount, duration), Ease::Linear);
}

void TweenImageFiller::Fill(float toAmount, float duration) {
    if (!HasTarget(targetImage, "Fill")) return;
    Stop();
    Play(TweenFill(*targetImage, toAmount, duration), Ease::Linear);
}

// ---- TweenTransformer ----

TweenTransformer::TweenTransformer(Ref<Transform> target)
    : TweenAnimationHandler("TweenTransformer", "targetTransform") {
    targetTransform = target;
    // The scale that Reset returns to; SetScale and Scale leave it unchanged.
    if (Transform* t = targetTransform.Get()) originalScale = t->localScale();
}

// Brings back the scale alone; position and rotation stay where the stopped animation left them.
void TweenTransformer::Reset() {
    if (!HasTarget(targetTransform, "Reset")) return;
    Stop();
    targetTransform->SetLocalScale(originalScale);
}

void TweenTransformer::SetScale(Vec3 size) {
    if (!HasTarget(targetTransform, "SetScale")) return;
    targetTransform->SetLocalScale(size);
}

void TweenTransformer::SetScale(float scale) {
    if (!HasTarget(targetTransform, "SetScale")) return;
    targetTransform->SetLocalScale(Uniform(scale));
}

void TweenTransformer::SetLocalPosition(Vec3 localPosition) {
    if (!HasTarget(targetTransform, "SetLocalPosition")) return;
    targetTransform->SetLocalPosition(localPosition);
}

// The goal is in world space, unlike that of MoveLocal, which is relative to the parent.
void TweenTransformer::Move(Vec3 toPosition, float duration, Ease ease) {
    if (!HasTarget(targetTransform, "Move")) return;
    Stop();
    Play(TweenPosition(*targetTransform, toPosition, duration), ease);
}

void TweenTransformer::Move(const std::vector<SequenceNode<Vec3>>& positions) {
    if (!HasTarget(targetTransform, "Move")) return;
    Stop();
    Transform& t = *targetTransform;
    // The steps run one after another, so the path takes the sum of the node durations: 1, 0.5 and
    // 2 make 3.5.
    Sequence& s = NewSequence();
    for (const SequenceNode<Vec3>& node : positions)
        s.Append(Eased(TweenPosition(t, node.value, node.duration), node.ease));
}

void TweenTransformer::MoveLocal(Vec3 toPosition, float duration, Ease ease) {
    if (!HasTarget(targetTransform, "MoveLocal")) return;
    Stop();
    Play(TweenLocalPosition(*targetTransform, toPosition, duration), ease);
}

void TweenTransformer::MoveLocal(float toHeight, float duration, Ease ease) {
    if (!HasTarget(targetTransform, "MoveLocal")) return;
    Stop();
    // Read after Stop, so x and z are held where the object now stands. From (2, 0, 5), a toHeight
    // of 3 gives the goal (2, 3, 5).
    Vec3 to = targetTransform->localPosition();
    to.y = toHeight;
    Play(TweenLocalPosition(*targetTransform, to, duration), ease);
}

void TweenTransformer::MoveLocal(const std::vector<SequenceNode<Vec3>>& positions) {
    if (!HasTarget(targetTransform, "MoveLocal")) return;
    Stop();
    Transform& t = *targetTransform;
    Sequence& s = NewSequence();
    for (const SequenceNode<Vec3>& node : positions)
        s.Append(Eased(TweenLocalPosition(t, node.value, node.duration), node.ease));
}

void TweenTransformer::FloatLocalPosition(float formHeight, float toHeight, float duration) {
    if (!HasTarget(targetTransform, "FloatLocalPosition")) return;
    Stop();
    Transform& t = *targetTransform;
    const Vec3 p = t.localPosition(); // read after the stop: where the last animation left it
    t.SetLocalPosition({p.x, formHeight, p.z});
    // The duration covers the round trip: 2 gives 1 for each half. The motion ends at formHeight,
    // where it began, so it can be looped through EnableLoop without a jump.
    NewSequence()
        .Append(Eased(TweenLocalPosition(t, {p.x, toHeight, p.z}, duration / 2.0f), Ease::InOutSine))
        .Append(Eased(TweenLocalPosition(t, {p.x, formHeight, p.z}, duration / 2.0f), Ease::InOutSine));
}

// Turns to an absolute goal in local euler angles, while RotateAxis adds to the current ones.
void TweenTransformer::Rotate(Vec3 targetEuler, float duration, Ease ease) {
    if (!HasTarget(targetTransform, "Rotate")) return;
    Stop();
    Play(TweenLocalRotation(*targetTransform, targetEuler, duration), ease);
}

// Shared body of the single-axis turns. The axis indexes the euler vector, 0 for x and 1 for y,
// and operation carries the public method's name so that an error line points at the call that was
// made.
void TweenTransformer::RotateAxis(int axis, float degrees, bool clockwise, float duration, Ease ease,
                                  const char* operation) {
    if (!HasTarget(targetTransform, operation)) return;
    Stop();
    Vec3 target = targetTransform->localEuler();
    // From an angle of 30, a turn of 90 aims at 120 clockwise and at -60 the other way.
    target[axis] += clockwise ? degrees : -degrees;
    // The tween turns each axis the shortest way to the target: a full turn lands where it
    // started, so the object holds still, and 270 one way is 90 the other.
    Play(TweenLocalRotation(*targetTransform, target, duration), ease);
}

void TweenTransformer::RotateVertical(float degrees, bool clockwise, float duration, Ease ease) {
    RotateAxis(1, degrees, clockwise, duration, ease, "RotateVertical");
}

void TweenTransformer::RotateVerticalCircle(bool clockwise, float duration, Ease ease) {
    RotateAxis(1, 360.0f, clockwise, duration, ease, "RotateVerticalCircle");
}

void TweenTransformer::RotateWheel(float degrees, bool clockwise, float duration, Ease ease) {
    RotateAxis(0, degrees, clockwise, duration, ease, "RotateWheel");
}

void TweenTransformer::RotateWheelCircle(bool clockwise, float duration, Ease ease) {
    RotateAxis(0, 360.0f, clockwise, duration, ease, "RotateWheelCircle");
}

void TweenTransformer::Scale(Vec3 toSize, float duration, Ease ease) {
    if (!HasTarget(targetTransform, "Scale")) return;
    Stop();
    Play(TweenScale(*targetTransform, toSize, duration), ease);
}

// Has no check or Stop of its own, since the Vec3 overload does both.
void TweenTransformer::Scale(float toScale, float duration, Ease ease) {
    Scale(Uniform(toScale), duration, ease);
}

void TweenTransformer::Scale(Vec3 fromSize, Vec3 toSize, float duration, Ease ease) {
    if (!HasTarget(targetTransform, "Scale")) return;
    Stop();
    targetTransform->SetLocalScale(fromSize);
    Play(TweenScale(*targetTransform, toSize, duration), ease);
}

void TweenTransformer::Scale(float fromScale, float toScale, float duration, Ease ease) {
    Scale(Uniform(fromScale), Uniform(toScale), duration, ease);
}

// Ends at fromScale, which need not be the scale held before the call; Reset is the way back to
// originalScale.
void TweenTransformer::ScaleInOut(float fromScale, float toScale, float durationIn, float durationOut) {
    if (!HasTarget(targetTransform, "ScaleInOut")) return;
    Stop();
    Transform& t = *targetTransform;
    t.SetLocalScale(Uniform(fromScale));
    NewSequence()
        .Append(Eased(TweenScale(t, toScale, durationIn), Ease::Flash))
        .Append(Eased(TweenScale(t, fromScale, durationOut), Ease::Flash));
}

void TweenTransformer::Scale(const std::vector<SequenceNode<float>>& scales) {
    if (!HasTarget(targetTransform, "Scale")) return;
    Stop();
    Transform& t = *targetTransform;
    Sequence& s = NewSequence();
    for (const SequenceNode<float>& node : scales)
        s.Append(Eased(TweenScale(t, node.value, node.duration), node.ease));
}

// ---- TweenCameraHandler ----

TweenCameraHandler::TweenCameraHandler(Ref<Camera> camera)
    : TweenAnimationHandler("TweenCameraHandler", "targetCamera") {
    targetCamera = camera;
}

// Starts from the camera's current field of view. No default is remembered here, so a caller who
// wants the old value back has to keep it.
void TweenCameraHandler::TransitFOV(float targetFOV, float duration, Ease ease) {
    if (!HasTarget(targetCamera, "TransitFOV")) return;
    Stop();
    Play(TweenFieldOfView(*targetCamera, targetFOV, duration), ease);
}

} // namespace sc
