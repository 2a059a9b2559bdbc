// Tween animation handlers driven through the frame loop: what each operation writes at once
// and where its target stands as the frames go by, the stop-then-start rule, Stop with and
// without completing, ease and loop control, full turns that do not turn, and targets that are
// missing or go away.
#include "Scripts/Utilites/TweenAnimationHandler.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sc {
namespace {

// Twenty frames make one second, so a tween of 1 s is halfway at frame 10. The frame counts in the
// tests below rely on this step.
constexpr float kDt = 0.05f;
// 0.05 has no exact binary form, so values reached after many frames may be slightly off; this
// absorbs that.
constexpr float kTol = 2e-4f;

using Values = std::array<float, 4>;
// The Of overloads bring vectors, colours and single numbers into one four-number form, so one
// table can hold probes of any kind. Slots that a type does not use are 0 on both sides and so
// compare equal.
Values Of(Vec3 v) {
    return {v.x, v.y, v.z, 0};
}
Values Of(Rgba c) {
    return {c.r, c.g, c.b, c.a};
}
Values Of(float f) {
    return {f, 0, 0, 0};
}

void ExpectNear(const Values& got, const Values& want, float tol = kTol) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

void ExpectNear(Vec3 got, Vec3 want, float tol = kTol) {
    ExpectNear(Of(got), Of(want), tol);
}

// A direction that every axis of a rotation moves, so one probe shows the whole rotation.
constexpr Vec3 kProbe{0.3f, 0.5f, 1.0f};
// Expected rotations are compared by the direction they give the probe, not by their angles or
// quaternion parts, because different Euler angles, or a quaternion and its negative, can describe
// the same rotation.
Vec3 Turned(Vec3 euler) {
    return Quat::FromEuler(euler) * kProbe;
}

// The expected values for blinks and ScaleInOut come from the engine's own curve, so the tests
// check that this ease is applied at the right time and do not repeat its formula.
float Flash(float t) {
    return EvaluateEase(Ease::Flash, t);
}

// A handler that shows the tween and sequence it keeps, as any derived handler may read them.
template <class H>
struct Open : H {
    using H::animation;
    using H::H;
    using H::sequence;
};

// Every kind of target, with start values that differ from the engine's defaults, in an
// engine of its own. The animated object sits under a parent at (10, 0, 0), so world and
// local positions differ.
struct Stage {
    // Members are initialised in the order they are declared, not in the order of this list. The
    // runner therefore exists before the first object is created, the parent before the mover that
    // hangs under it, and panel and lens before the components added to them. The mover ends up at
    // (11, 2, 3) in the world and at (1, 2, 3) locally.
    Stage()
        : parent(SceneObject::Create("Parent")), mover(SceneObject::Create("Mover", &parent.transform())),
          panel(SceneObject::Create("Panel")), lens(SceneObject::Create("Lens")),
          material(Material::Create("paint", {0.2f, 0.4f, 0.6f, 0.8f})), image(panel.Add<Image>()),
          group(panel.Add<CanvasGroup>()), camera(lens.Add<Camera>()) {
        parent.transform().SetPosition({10, 0, 0});
        mover.transform().SetLocalPosition({1, 2, 3});
        image.SetColor({0.2f, 0.4f, 0.6f, 0.8f});
        // Filling starts from 0 so that the row without a "from" value has a known start: halfway
        // to 1 is 0.5.
        image.SetFillAmount(0.0f);
        camera.SetFieldOfView(60.0f);
    }

    void Frames(int n) { runner.Run(n, kDt); }
    Transform& t() { return mover.transform(); }

    // Has to stay the first member, so that it is built before the objects below and destroyed
    // after them.
    Runner runner;
    SceneObject& parent;
    SceneObject& mover;
    SceneObject& panel;
    SceneObject& lens;
    std::shared_ptr<Material> material;
    Image& image;
    CanvasGroup& group;
    Camera& camera;
};

// Where the target stands `frames` frames after the call (0: at once, before any frame).
struct Sample {
    // Counted from the call, not from the previous sample. The loop runs only the difference, so
    // the samples of a case must be in rising order.
    int frames;
    Values want;
};

struct OperationCase {
    const char* name;
    // Starts the operation on the stage it is given; probe then reads the one property that the
    // operation should drive. Both take the stage as an argument because each case gets a new one.
    std::function<void(Stage&)> start;
    std::function<Values(Stage&)> probe;
    std::vector<Sample> samples;
};

// Each operation of each handler against its own property. Durations of 1 s are 20 frames;
// Linear is the default ease, so the halfway sample sits halfway.
TEST(TweenHandlers, EveryOperationSetsItsFromValueAndAnimatesItsOwnProperty) {
    auto local = [](Stage& f) { return Of(f.t().localPosition()); };
    auto world = [](Stage& f) { return Of(f.t().position()); };
    auto scale = [](Stage& f) { return Of(f.t().localScale()); };
    auto turn = [](Stage& f) { return Of(f.t().localRotation() * kProbe); };
    auto paint = [](Stage& f) { return Of(f.material->color()); };
    auto colour = [](Stage& f) { return Of(f.image.color()); };
    auto groupAlpha = [](Stage& f) { return Of(f.group.alpha()); };
    auto fill = [](Stage& f) { return Of(f.image.fillAmount()); };
    auto fov = [](Stage& f) { return Of(f.camera.fieldOfView()); };
    // These helpers return a handler by value. In a row such as tr(f).Move(...) the handler is a
    // temporary that is gone at the end of the statement, so every later sample also shows that
    // the animation does not need it.
    auto tr = [](Stage& f) { return TweenTransformer(&f.t()); };
    auto mat = [](Stage& f) { return TweenMaterialColorizer(f.material); };
    auto gr = [](Stage& f) { return TweenGraphicColorizer(&f.image); };
    auto cv = [](Stage& f) { return TweenCanvasFader(&f.group); };
    // The alpha of 0.1 differs from the 0.8 that the targets start with, so a row shows whether
    // alpha was taken over. Without the flag 0.8 stays; with it, halfway from red to blue gives
    // (0.1 + 1) / 2 = 0.55.
    const Rgba red{1, 0, 0, 0.1f}, blue{0, 0, 1, 1};
    // Halfway through a leg with the Flash ease. ScaleInOut from 2 to 4 over 0.5 s and back over 1
    // s is at 2 + 2 * fl on frame 5 and at 4 - 2 * fl on frame 20, the middle of the way back.
    const float fl = Flash(0.5f);

    // Sample 0 is read before any frame runs. It shows that an operation with a "from" value
    // writes it at once, while one without leaves the target where it was.
    const std::vector<OperationCase> cases = {
        {"Move",
         [&](auto& f) {
             // The goal is a world position: x runs from 11 to 14 and is 12.5 at the middle. Under
             // the parent at x = 10, a move in local space would show different values.
             tr(f).Move({14, 2, 3}, 1);
         },
         world,
         {{0, Of(Vec3{11, 2, 3})}, {10, Of(Vec3{12.5f, 2, 3})}, {20, Of(Vec3{14, 2, 3})}}},
        {"Move nodes",
         [&](auto& f) {
             // Each node has its own duration and ease. The second starts at frame 10 and lasts 20
             // frames, so frame 20 is its middle, where InQuad has covered a quarter of the way: 2
             // - 2 * 0.25 = 1.5.
             tr(f).Move({{{13, 2, 3}, 0.5f}, {{13, 0, 3}, 1, Ease::InQuad}});
         },
         world,
         {{5, Of(Vec3{12, 2, 3})},
          {10, Of(Vec3{13, 2, 3})},
          {20, Of(Vec3{13, 1.5f, 3})},
          {30, Of(Vec3{13, 0, 3})}}},
        {"MoveLocal",
         [&](auto& f) {
             // The full position is given as a Vec3; the next row passes a single float, which
             // picks the overload that moves only the height and leaves x and z alone.
             tr(f).MoveLocal(Vec3{3, 2, 3}, 1);
         },
         local,
         {{0, Of(Vec3{1, 2, 3})}, {10, Of(Vec3{2, 2, 3})}, {20, Of(Vec3{3, 2, 3})}}},
        {"MoveLocal height",
         [&](auto& f) { tr(f).MoveLocal(4.0f, 1); },
         local,
         {{10, Of(Vec3{1, 3, 3})}, {20, Of(Vec3{1, 4, 3})}}},
        {"MoveLocal nodes",
         [&](auto& f) {
             // The second step starts where the first ended, so z goes from 3 to 5 and back to 3.
             tr(f).MoveLocal({{{1, 2, 5}, 0.5f}, {{1, 2, 3}, 0.5f}});
         },
         local,
         {{5, Of(Vec3{1, 2, 4})}, {10, Of(Vec3{1, 2, 5})}, {15, Of(Vec3{1, 2, 4})}, {20, Of(Vec3{1, 2, 3})}}},
        {"Scale to size",
         [&](auto& f) {
             tr(f).Scale(Vec3{3, 1, 1}, 1);
         },
         scale,
         {{10, Of(Vec3{2, 1, 1})}, {20, Of(Vec3{3, 1, 1})}}},
        {"Scale to scale, InQuad",
         [&](auto& f) { tr(f).Scale(3.0f, 1, Ease::InQuad); },
         scale,
         {{10, Of(Vec3{1.5f, 1.5f, 1.5f})}, {20, Of(Vec3{3, 3, 3})}}},
        {"Scale from size",
         [&](auto& f) {
             // The first size is written at once, which is why sample 0 already reads (2, 2, 2)
             // although the object starts at scale 1.
             tr(f).Scale(Vec3{2, 2, 2}, Vec3{4, 2, 2}, 1);
         },
         scale,
         {{0, Of(Vec3{2, 2, 2})}, {10, Of(Vec3{3, 2, 2})}, {20, Of(Vec3{4, 2, 2})}}},
        {"Scale from scale",
         [&](auto& f) { tr(f).Scale(2.0f, 4.0f, 1); },
         scale,
         {{0, Of(Vec3{2, 2, 2})}, {10, Of(Vec3{3, 3, 3})}}},
        {"ScaleInOut",
         [&](auto& f) { tr(f).ScaleInOut(2, 4, 0.5f, 1); },
         scale,
         {{0, Of(Vec3{2, 2, 2})},
          {5, Of(Vec3::One() * (2 + 2 * fl))},
          {10, Of(Vec3{4, 4, 4})},
          {20, Of(Vec3::One() * (4 - 2 * fl))},
          {30, Of(Vec3{2, 2, 2})}}},
        {"Scale nodes",
         [&](auto& f) {
             // Nodes with one number scale all axes alike. Frame 15 is the middle of the InQuad
             // step from 3 to 2: 3 - 1 * 0.25 = 2.75.
             tr(f).Scale({{3, 0.5f}, {2, 0.5f, Ease::InQuad}});
         },
         scale,
         {{5, Of(Vec3{2, 2, 2})}, {15, Of(Vec3::One() * 2.75f)}, {20, Of(Vec3{2, 2, 2})}}},
        {"SetScale size",
         [&](auto& f) {
             tr(f).SetScale(Vec3{1, 2, 3});
         },
         scale,
         {{0, Of(Vec3{1, 2, 3})}}},
        {"SetScale scale", [&](auto& f) { tr(f).SetScale(5.0f); }, scale, {{0, Of(Vec3{5, 5, 5})}}},
        {"SetLocalPosition",
         [&](auto& f) {
             // The setters take effect at once, so a single sample before any frame is enough.
             tr(f).SetLocalPosition({0, 0, 7});
         },
         local,
         {{0, Of(Vec3{0, 0, 7})}}},
        {"Rotate",
         [&](auto& f) { tr(f).Rotate({0, 90, 0}, 1); },
         turn,
         {{10, Of(Turned({0, 45, 0}))}, {20, Of(Turned({0, 90, 0}))}}},
        {"RotateVertical counter-clockwise",
         [&](auto& f) { tr(f).RotateVertical(60, false, 1); },
         turn,
         {{10, Of(Turned({0, -30, 0}))}, {20, Of(Turned({0, -60, 0}))}}},
        {"RotateWheel clockwise",
         [&](auto& f) { tr(f).RotateWheel(40, true, 1); },
         turn,
         {{10, Of(Turned({20, 0, 0}))}, {20, Of(Turned({40, 0, 0}))}}},
        {"FloatLocalPosition",
         [&](auto& f) { tr(f).FloatLocalPosition(0, 2, 2); },
         local,
         {{0, Of(Vec3{1, 0, 3})},
          {5, Of(Vec3{1, 2 * EvaluateEase(Ease::InOutSine, 0.25f), 3})},
          {20, Of(Vec3{1, 2, 3})},
          {30, Of(Vec3{1, 1, 3})},
          {40, Of(Vec3{1, 0, 3})}}},

        {"material SetAlpha",
         [&](auto& f) { mat(f).SetAlpha(0.3f); },
         paint,
         {{0, {0.2f, 0.4f, 0.6f, 0.3f}}}},
        {"material SetColor", [&](auto& f) { mat(f).SetColor(red); }, paint, {{0, {1, 0, 0, 0.8f}}}},
        {"material SetColor with alpha", [&](auto& f) { mat(f).SetColor(red, true); }, paint, {{0, Of(red)}}},
        {"material Transit alpha",
         [&](auto& f) { mat(f).Transit(0.0f, 1.0f, 1); },
         paint,
         {{0, {0.2f, 0.4f, 0.6f, 0}}, {10, {0.2f, 0.4f, 0.6f, 0.5f}}, {20, {0.2f, 0.4f, 0.6f, 1}}}},
        {"material Transit colour",
         [&](auto& f) { mat(f).Transit(red, blue, 1); },
         paint,
         {{0, {1, 0, 0, 0.8f}}, {10, {0.5f, 0, 0.5f, 0.8f}}, {20, {0, 0, 1, 0.8f}}}},
        {"material Transit colour with alpha",
         [&](auto& f) { mat(f).Transit(red, blue, 1, Ease::Linear, true); },
         paint,
         {{0, Of(red)}, {10, {0.5f, 0, 0.5f, 0.55f}}, {20, Of(blue)}}},
        {"material Blink alpha",
         [&](auto& f) { mat(f).Blink(0.0f, 1.0f, 0.5f, 1); },
         paint,
         {{0, {0.2f, 0.4f, 0.6f, 0}}, {5, {0.2f, 0.4f, 0.6f, fl}}, {20, {0.2f, 0.4f, 0.6f, 1 - fl}}}},
        {"material Blink colour",
         [&](auto& f) { mat(f).Blink(red, blue, 0.5f, 1); },
         paint,
         {{0, {1, 0, 0, 0.8f}}, {5, {1 - fl, 0, fl, 0.8f}}, {10, {0, 0, 1, 0.8f}}, {30, {1, 0, 0, 0.8f}}}},

        {"graphic SetAlpha", [&](auto& f) { gr(f).SetAlpha(0.3f); }, colour, {{0, {0.2f, 0.4f, 0.6f, 0.3f}}}},
        {"graphic SetColor", [&](auto& f) { gr(f).SetColor(red); }, colour, {{0, {1, 0, 0, 0.8f}}}},
        {"graphic Transit from alpha",
         [&](auto& f) { gr(f).Transit(0.0f, 1.0f, 1); },
         colour,
         {{0, {0.2f, 0.4f, 0.6f, 0}}, {10, {0.2f, 0.4f, 0.6f, 0.5f}}}},
        {"graphic Transit to alpha",
         [&](auto& f) { gr(f).Transit(0.0f, 1); },
         colour,
         {{0, {0.2f, 0.4f, 0.6f, 0.8f}}, {10, {0.2f, 0.4f, 0.6f, 0.4f}}, {20, {0.2f, 0.4f, 0.6f, 0}}}},
        {"graphic Transit from colour",
         [&](auto& f) { gr(f).Transit(red, blue, 1); },
         colour,
         {{0, {1, 0, 0, 0.8f}}, {10, {0.5f, 0, 0.5f, 0.8f}}}},
        {"graphic Transit to colour",
         [&](auto& f) { gr(f).Transit(blue, 1); },
         colour,
         {{0, {0.2f, 0.4f, 0.6f, 0.8f}}, {10, {0.1f, 0.2f, 0.8f, 0.8f}}, {20, {0, 0, 1, 0.8f}}}},
        {"graphic Transit to colour with alpha",
         [&](auto& f) { gr(f).Transit(blue, 1, Ease::Linear, true); },
         colour,
         {{10, {0.1f, 0.2f, 0.8f, 0.9f}}, {20, Of(blue)}}},
        {"graphic Transit alpha nodes",
         [&](auto& f) { gr(f).Transit({{0.0f, 0.5f}, {1.0f, 0.5f, Ease::InQuad}}); },
         colour,
         {{5, {0.2f, 0.4f, 0.6f, 0.4f}}, {10, {0.2f, 0.4f, 0.6f, 0}}, {15, {0.2f, 0.4f, 0.6f, 0.25f}}}},
        {"graphic Blink colour",
         [&](auto& f) { gr(f).Blink(red, blue, 0.5f, 1, Ease::Linear, true); },
         colour,
         {{0, Of(red)}, {5, {0.5f, 0, 0.5f, 0.55f}}, {10, Of(blue)}, {30, Of(red)}}},

        {"canvas SetAlpha", [&](auto& f) { cv(f).SetAlpha(0.25f); }, groupAlpha, {{0, Of(0.25f)}}},
        {"canvas Transit from",
         [&](auto& f) { cv(f).Transit(0.0f, 0.5f, 1); },
         groupAlpha,
         {{0, Of(0.0f)}, {10, Of(0.25f)}, {20, Of(0.5f)}}},
        {"canvas Transit to",
         [&](auto& f) { cv(f).Transit(0.0f, 1); },
         groupAlpha,
         {{10, Of(0.5f)}, {20, Of(0.0f)}}},
        {"canvas Blink",
         [&](auto& f) { cv(f).Blink(0.0f, 1.0f, 0.5f, 1); },
         groupAlpha,
         {{0, Of(0.0f)}, {5, Of(fl)}, {10, Of(1.0f)}, {30, Of(0.0f)}}},

        {"image Fill from",
         [&](auto& f) { TweenImageFiller(&f.image).Fill(0.2f, 1.0f, 1); },
         fill,
         {{0, Of(0.2f)}, {10, Of(0.6f)}, {20, Of(1.0f)}}},
        {"image Fill to",
         [&](auto& f) { TweenImageFiller(&f.image).Fill(1.0f, 1); },
         fill,
         {{0, Of(0.0f)}, {10, Of(0.5f)}}},
        {"camera TransitFOV",
         [&](auto& f) { TweenCameraHandler(&f.camera).TransitFOV(90, 1); },
         fov,
         {{10, Of(75.0f)}, {20, Of(90.0f)}}},
        {"camera TransitFOV InQuad",
         [&](auto& f) { TweenCameraHandler(&f.camera).TransitFOV(90, 1, Ease::InQuad); },
         fov,
         {{10, Of(67.5f)}}},
    };

    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage f; // a fresh engine and targets per case; the handler is dropped at once
        c.start(f);
        int at = 0;
        for (const Sample& s : c.samples) {
            // For sample 0 this asks for no frames, so the probe reads what the call itself wrote.
            f.Frames(s.frames - at);
            at = s.frames;
            SCOPED_TRACE("after " + std::to_string(s.frames) + " frames");
            ExpectNear(c.probe(f), s.want);
        }
    }
}

// A handler plays one animation at a time, even when the new one drives another property. The
// first part starts a scale over a running move; the later parts check where a new animation on
// the same property begins.
TEST(TweenHandlers, StartingAnAnimationStopsTheLastOneWhereItHadBroughtTheTarget) {
    Stage f;
    TweenTransformer tr(&f.t());
    tr.MoveLocal({{{5, 2, 3}, 1}, {{5, 2, 9}, 1}});
    f.Frames(10); // halfway through the first step: x = 3
    tr.Scale(2.0f, 1);
    // Thirty frames are the 1.5 s that the stopped sequence had left. Had it gone on, the object
    // would now be at (5, 2, 9).
    f.Frames(30);
    SCOPED_TRACE("the first animation must not go on under the second");
    ExpectNear(f.t().localPosition(), {3, 2, 3});

    // There is no "from" value, so the move starts where the object stands: z from 3 to 7, with 5
    // at the middle.
    tr.MoveLocal(Vec3{3, 2, 7}, 1);
    f.Frames(10);
    ExpectNear(f.t().localPosition(), {3, 2, 5});

    // With a "from" value the new animation starts there instead.
    TweenCanvasFader fader(&f.group);
    fader.Transit(1.0f, 0.0f, 1);
    f.Frames(10);
    // The first fade has reached 0.5 by now. The new one writes 0.2 at once, before any frame, and
    // is at 0.4 halfway to 0.6.
    fader.Transit(0.2f, 0.6f, 1);
    EXPECT_NEAR(f.group.alpha(), 0.2f, kTol);
    f.Frames(10);
    EXPECT_NEAR(f.group.alpha(), 0.4f, kTol);
}

TEST(TweenHandlers, StopCompletingJumpsToTheEndsAndStopWithoutLeavesTheTargetWhereItIs) {
    struct Case {
        const char* name;
        bool sequence;
        bool complete;
        Vec3 want;
    };
    // All four rows are stopped at frame 10, when z has gone from 3 to 5. Completing a sequence
    // goes to the end of its last step, 11, and not just to the end of the step being played, 7.
    const Case cases[] = {
        {"single, Stop()", false, false, {1, 2, 5}},
        {"single, Stop(true)", false, true, {1, 2, 7}},
        {"sequence, Stop()", true, false, {1, 2, 5}},
        {"sequence, Stop(true)", true, true, {1, 2, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage f;
        TweenTransformer tr(&f.t());
        if (c.sequence)
            tr.MoveLocal({{{1, 2, 7}, 1}, {{1, 2, 11}, 1}});
        else
            tr.MoveLocal(Vec3{1, 2, 7}, 1);
        f.Frames(10);
        tr.Stop(c.complete);
        ExpectNear(f.t().localPosition(), c.want);
        // Long enough for the stopped animation to have gone further, so an unchanged position
        // shows that it is really over.
        f.Frames(30);
        ExpectNear(f.t().localPosition(), c.want);
    }
}

TEST(TweenHandlers, SetEaseReachesTheSingleTweenAndNeverTheSequence) {
    Stage f;
    TweenTransformer tr(&f.t());
    // Moves z from 3 to 13, a distance of 10, which makes the share of the way covered easy to
    // read.
    tr.MoveLocal(Vec3{1, 2, 13}, 1);
    f.Frames(5);
    tr.SetEase(Ease::InQuad); // mid-play: the rest follows the new curve
    f.Frames(5);
    // Half the time has passed, and InQuad gives a quarter of the way: 5.5. The new curve is
    // applied to the whole elapsed time, so the five Linear frames leave no offset behind.
    EXPECT_NEAR(f.t().localPosition().z, 3 + 10 * 0.25f, kTol);

    // Starts from the 5.5 reached above. Halfway to 3 a Linear step is at 4.25, while InQuad would
    // be at 4.875, so the check tells the two apart.
    tr.MoveLocal({{{1, 2, 3}, 1}});
    tr.SetEase(Ease::InQuad);
    f.Frames(10);
    EXPECT_NEAR(f.t().localPosition().z, 4.25f, kTol) << "the sequence's step lost its Linear ease";
}

TEST(TweenHandlers, EnableLoopPrefersTheSequenceEvenWhenItIsDead) {
    Stage f;
    // Never a sequence: the single tween made this frame loops endlessly.
    TweenCanvasFader single(&f.group);
    // The loop is asked for right after the start, before any frame has updated the tween. The
    // last part of this test shows what happens when it comes later.
    single.Transit(0.0f, 1.0f, 1);
    single.EnableLoop();
    f.Frames(30);
    EXPECT_NEAR(f.group.alpha(), 0.5f, kTol) << "halfway through the second loop";
    // Two hundred frames are ten whole loops, so the alpha must be back at the same point.
    f.Frames(200);
    EXPECT_NEAR(f.group.alpha(), 0.5f, kTol);

    // A Blink's sequence, then a Transit: EnableLoop addresses the dead sequence.
    Open<TweenGraphicColorizer> blinked(&f.image);
    blinked.Blink(0.0f, 1.0f, 0.5f, 0.5f);
    f.Frames(2);
    // Starting the transit stops the blink, but the handler keeps its reference to the blink's
    // sequence. EnableLoop goes to that one, so the transit plays once and rests at 1; looping, it
    // would stand at 0.5 after 30 frames.
    blinked.Transit(0.0f, 1.0f, 1);
    blinked.EnableLoop();
    f.Frames(30);
    EXPECT_EQ(f.image.color().a, 1.0f);
    EXPECT_TRUE(blinked.animation->IsComplete()) << "the transit looped";
    EXPECT_FALSE(blinked.sequence->IsActive());

    // A loop asked for after the tween began playing is not taken.
    TweenImageFiller late(&f.image);
    late.Fill(0.0f, 1.0f, 1);
    f.Frames(1);
    // One frame has already been played, so the request has no effect and the fill is still 1 at
    // frame 31.
    late.EnableLoop();
    f.Frames(30);
    EXPECT_EQ(f.image.fillAmount(), 1.0f);
}

// A loop setting can be changed only until the animation's first update. The first part turns it
// off one frame too late; the second turns it off in time, for a single tween and for a sequence.
TEST(TweenHandlers, DisableLoopAfterTheFirstUpdateChangesNothing) {
    Stage f;
    TweenTransformer tr(&f.t());
    tr.Scale({{2, 0.5f}, {1, 0.5f}});
    tr.EnableLoop();
    f.Frames(1);
    // Comes after the first update, so the sequence keeps looping. Without the loop, the scale
    // would have come to rest at 1 by frame 20.
    tr.DisableLoop();
    f.Frames(24); // 1.25 s: halfway up in the second loop
    ExpectNear(f.t().localScale(), {1.5f, 1.5f, 1.5f});

    // Before the first update it takes effect, on the sequence and the single tween alike.
    TweenCameraHandler lens(&f.camera);
    lens.TransitFOV(90, 1);
    lens.EnableLoop();
    lens.DisableLoop();
    TweenCanvasFader fader(&f.group);
    fader.Blink(0.0f, 1.0f, 0.5f, 0.5f);
    fader.EnableLoop();
    fader.DisableLoop();
    // A second and a half, past the end of both animations. If either were still looping, the
    // field of view would be 75 and the alpha 1, so the two checks below would fail.
    f.Frames(30);
    EXPECT_EQ(f.camera.fieldOfView(), 90.0f);
    EXPECT_EQ(f.group.alpha(), 0.0f);
}

TEST(TweenHandlers, AnEmptyNodeListStopsThePreviousAnimationAndKeepsAnEmptySequence) {
    Stage f;
    Open<TweenTransformer> tr(&f.t());
    tr.Move(Vec3{15, 2, 3}, 1);
    f.Frames(10);
    // A copy of the reference, kept to look at the stopped tween later and to compare it with what
    // the handler still holds.
    auto first = tr.animation;
    // The element type is spelled out so that the empty list selects the overload taking nodes.
    // Even with nothing to play, the call counts as a new animation: it stops the running move
    // halfway from 11 to 15, at 13.
    tr.Move(std::vector<SequenceNode<Vec3>>{});
    f.Frames(20);
    ExpectNear(f.t().position(), {13, 2, 3});
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(first->IsComplete()) << "stopped, not completed";
    ASSERT_NE(tr.sequence, nullptr);
    EXPECT_EQ(tr.sequence->StepCount(), 0u);
    EXPECT_EQ(tr.animation, first) << "the single tween reference is left as it was";
    // IsRunning is true here although the tween is stopped and the sequence has no steps, so it
    // must not be read as "something is moving".
    EXPECT_TRUE(tr.IsRunning());
}

TEST(TweenHandlers, BlinkOnAFadedGraphicKeepsTheColourItHadWhenCalled) {
    Stage f;
    f.image.SetColor({0.2f, 0.4f, 0.6f, 0.1f});
    TweenGraphicColorizer gc(&f.image);
    // The two legs last 0.2 s and 0.3 s, so 4 and 6 frames. The checks fall on frames 2, 4, 7 and
    // 10: the middle and the end of each leg.
    gc.Blink(0.0f, 1.0f, 0.2f, 0.3f);
    ExpectNear(Of(f.image.color()), {0.2f, 0.4f, 0.6f, 0.0f});
    f.Frames(2);
    EXPECT_NEAR(f.image.color().a, Flash(0.5f), kTol);
    f.image.SetColor({1, 1, 1, f.image.color().a}); // other code recolours it mid-blink
    f.Frames(2);
    // The blink writes the whole colour, with the red, green and blue it took when it was called.
    // The white set in between is therefore overwritten, not just its alpha.
    ExpectNear(Of(f.image.color()), {0.2f, 0.4f, 0.6f, 1.0f});
    f.Frames(3);
    EXPECT_NEAR(f.image.color().a, 1 - Flash(0.5f), kTol);
    f.Frames(3);
    ExpectNear(Of(f.image.color()), {0.2f, 0.4f, 0.6f, 0.0f});
}

TEST(TweenHandlers, FullTurnsHoldStillAndThreeQuarterTurnsGoTheShortWay) {
    struct Case {
        const char* name;
        std::function<void(TweenTransformer&)> start;
        // Added to the start angles in the loop below. An empty pair means that the object must
        // not turn at all.
        Vec3 halfway, end; // turns from the start angles (20, 30, 0)
    };
    // Rotations take the shorter way to their end. Clockwise by 270 is the same end as -90, so the
    // object passes -45 at the middle; the other direction mirrors this. A full turn ends where it
    // began and leaves nothing to play.
    const Case cases[] = {
        {"RotateVerticalCircle clockwise", [](auto& tr) { tr.RotateVerticalCircle(true, 1); }, {}, {}},
        {"RotateVerticalCircle counter-clockwise",
         [](auto& tr) { tr.RotateVerticalCircle(false, 1); },
         {},
         {}},
        {"RotateWheelCircle clockwise", [](auto& tr) { tr.RotateWheelCircle(true, 1); }, {}, {}},
        {"RotateWheelCircle counter-clockwise", [](auto& tr) { tr.RotateWheelCircle(false, 1); }, {}, {}},
        {"RotateVertical 270 clockwise",
         [](auto& tr) { tr.RotateVertical(270, true, 1); },
         {0, -45, 0},
         {0, -90, 0}},
        {"RotateVertical 270 counter-clockwise",
         [](auto& tr) { tr.RotateVertical(270, false, 1); },
         {0, 45, 0},
         {0, 90, 0}},
    };
    const Vec3 start{20, 30, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage f;
        f.t().SetLocalEuler(start);
        TweenTransformer tr(&f.t());
        c.start(tr);
        for (int frame = 1; frame <= 20; ++frame) {
            // Frames run one at a time so that a full turn is compared after each of them:
            // checking only the middle and the end could miss movement in between.
            f.Frames(1);
            // Full turns are checked on every frame: the object never moves at all.
            if (frame != 10 && frame != 20 && c.end != Vec3{}) continue;
            // The three-quarter turns reach this line only on frames 10 and 20. For full turns
            // both offsets are zero, so it does not matter which one the other frames pick.
            const Vec3 want = start + (frame == 10 ? c.halfway : c.end);
            SCOPED_TRACE("frame " + std::to_string(frame));
            ExpectNear(f.t().localRotation() * kProbe, Turned(want));
        }
    }

    // From y = 0 a clockwise 270 ends at y = 270, having turned by -90.
    Stage f;
    TweenTransformer tr(&f.t());
    tr.RotateVertical(270, true, 1);
    f.Frames(10);
    // Halfway along the -90 turn is -45, written here as 315. The way through +135 would point the
    // probe elsewhere.
    ExpectNear(f.t().localRotation() * kProbe, Turned({0, 315, 0}));
    f.Frames(10);
    EXPECT_NEAR(f.t().localEuler().y, 270.0f, 1e-3f);
}

TEST(TweenHandlers, ResetStopsAndPutsBackTheScaleCapturedAtConstruction) {
    Stage f;
    // Set before the handler is built, because the handler captures the scale in its constructor.
    // The three values differ, so a reset to one uniform scale would not pass.
    f.t().SetLocalScale({2, 3, 4});
    TweenTransformer tr(&f.t());
    EXPECT_EQ(tr.originalScale, (Vec3{2, 3, 4}));
    tr.Scale(8.0f, 1);
    f.Frames(10);
    tr.Reset();
    EXPECT_EQ(f.t().localScale(), (Vec3{2, 3, 4}));
    // Enough time for the scale to have reached 8 if Reset had only written the value and left the
    // animation running.
    f.Frames(20);
    EXPECT_EQ(f.t().localScale(), (Vec3{2, 3, 4}));

    // The immediate setters leave a running animation alone.
    tr.MoveLocal(Vec3{1, 2, 13}, 1);
    f.Frames(10);
    // Called in the middle of the move: the move must still arrive at z = 13, with the new scale
    // in place beside it.
    tr.SetScale(5.0f);
    f.Frames(10);
    ExpectNear(f.t().localPosition(), {1, 2, 13});
    EXPECT_EQ(f.t().localScale(), (Vec3{5, 5, 5}));
}

TEST(TweenHandlers, CapturedDefaultsAndIsRunning) {
    Stage f;
    TweenGraphicColorizer gc(&f.image);
    EXPECT_EQ(gc.defaultColor, (Rgba{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_FLOAT_EQ(gc.defaultAlpha(), 0.8f);
    // A Label in place of an Image shows that the handler takes other kinds of graphic too. Its
    // colour is set before it becomes the target, since that is when the default is captured.
    auto& other = SceneObject::Create("Other").Add<Label>();
    other.SetColor({0, 1, 0, 0.3f});
    gc.SetTargetGraphic(&other);
    EXPECT_EQ(gc.TargetGraphic(), &other);
    EXPECT_EQ(gc.defaultColor, (Rgba{0, 1, 0, 0.3f})) << "setting the target captures its colour again";

    // Changed before the temporary handler is built, so the captured default has to be the current
    // alpha and not one from an earlier state.
    f.group.SetAlpha(0.7f);
    EXPECT_FLOAT_EQ(TweenCanvasFader(&f.group).defaultAlpha, 0.7f);
    TweenMaterialColorizer mc(f.material);
    EXPECT_FLOAT_EQ(mc.defaultAlpha(), 0.8f);

    EXPECT_FALSE(mc.IsRunning());
    mc.SetAlpha(0.5f); // immediate: no animation
    EXPECT_FALSE(mc.IsRunning());
    // Lasts two frames, so the ten frames below run well past its end and Stop finds the animation
    // already finished.
    mc.Transit(0.0f, 1.0f, 0.1f);
    EXPECT_TRUE(mc.IsRunning());
    f.Frames(10);
    mc.Stop();
    EXPECT_TRUE(mc.IsRunning()) << "stays true once an animation was started";
}

TEST(TweenHandlers, ADroppedHandlerLeavesItsAnimationRunning) {
    Stage f;
    {
        TweenTransformer tr(&f.t());
        // The handler goes out of scope with the next brace, before any frame has run. Both steps
        // must still play: z goes from 3 through 8 to 13 in 20 frames.
        tr.Move({{{11, 2, 8}, 0.5f}, {{11, 2, 13}, 0.5f}});
    }
    f.Frames(20);
    ExpectNear(f.t().position(), {11, 2, 13});
}

// A handler whose target is unset or gone does nothing and says so once per operation, naming
// itself, the operation and the field.
TEST(TweenHandlers, OperationsOnAMissingTargetWriteOneErrorLineAndDoNothing) {
    struct Case {
        const char* name;
        std::function<void(Stage&)> run;
        // The exact text expected in the log: handler, operation and field, then one of two
        // endings. A target that was null from the start "is not set"; one that existed and is
        // gone "has been destroyed".
        const char* line;
    };
    const Case cases[] = {
        {"unset transform",
         [](auto&) {
             TweenTransformer(nullptr).Move(Vec3{1, 1, 1}, 1);
         },
         "TweenTransformer.Move: target 'targetTransform' is not set"},
        {"destroyed transform",
         [](auto& f) {
             // The handler is built while the target still exists, and the target is destroyed
             // afterwards. This order leads to the "destroyed" ending and not to the one for an
             // unset target.
             TweenTransformer tr(&f.t());
             DestroyNow(&f.mover);
             tr.FloatLocalPosition(0, 1, 1);
         },
         "TweenTransformer.FloatLocalPosition: target 'targetTransform' has been destroyed"},
        {"destroyed graphic",
         [](auto& f) {
             TweenGraphicColorizer gc(&f.image);
             // Destroys the object that carries the image, not the image itself; the handler has
             // to notice that its component went with it. The camera row does the same with the
             // lens object.
             DestroyNow(&f.panel);
             gc.Blink(0.0f, 1.0f, 1, 1);
         },
         "TweenGraphicColorizer.Blink: target 'targetGraphic' has been destroyed"},
        {"unset material", [](auto&) { TweenMaterialColorizer(nullptr).SetColor(Rgba::Red()); },
         "TweenMaterialColorizer.SetColor: target 'targetMaterial' is not set"},
        {"unset canvas group", [](auto&) { TweenCanvasFader(nullptr).Transit(1.0f, 1); },
         "TweenCanvasFader.Transit: target 'targetCanvasGroup' is not set"},
        {"unset image", [](auto&) { TweenImageFiller(nullptr).Fill(1.0f, 1); },
         "TweenImageFiller.Fill: target 'targetImage' is not set"},
        {"destroyed camera",
         [](auto& f) {
             TweenCameraHandler ch(&f.camera);
             DestroyNow(&f.lens);
             ch.TransitFOV(30, 1);
         },
         "TweenCameraHandler.TransitFOV: target 'targetCamera' has been destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage f;
        c.run(f);
        // Run after the failed operation to show that it started nothing that could log again in a
        // later frame.
        f.Frames(30);
        EXPECT_EQ(f.runner.log.Count(c.line), 1);
        int errors = 0;
        for (const LogLine& l : f.runner.log.lines)
            errors += l.error;
        // Together with the count above, this shows that the expected line is the only error
        // written, and that it was written once.
        EXPECT_EQ(errors, 1);
    }

    // A target destroyed while its animation plays: the tween ends quietly, the handler's
    // controls still work, and only its next operation complains.
    Stage f;
    TweenTransformer tr(&f.t());
    // Legs of 0.5 s each, looped, so the animation would go on without end if the loss of its
    // target did not end it.
    tr.ScaleInOut(1, 2, 0.5f, 0.5f);
    tr.EnableLoop();
    f.Frames(3);
    DestroyNow(&f.mover);
    // One and a half loops without the target. A tween that still tried to write to it would show
    // up in these frames.
    f.Frames(30);
    tr.SetEase(Ease::InQuad);
    tr.Stop(true);
    // Checks for any log line, not only errors, so it has to come before the Reset below, which
    // writes one. SetEase and Stop work on the animation alone, while Reset needs the transform in
    // order to put the scale back.
    EXPECT_TRUE(f.runner.log.lines.empty());
    tr.Reset();
    EXPECT_EQ(f.runner.log.Count("TweenTransformer.Reset: target 'targetTransform' has been destroyed"), 1);
}

} // namespace
} // namespace sc
