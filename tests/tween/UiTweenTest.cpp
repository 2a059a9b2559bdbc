// Tweens of UI elements: each adapter drives its own property, a graphic's fade keeps its
// colour, and elements that go away end their tweens quietly.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/tween/UiTweens.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

constexpr float kDt = 0.25f;

TEST(UiTweens, EachAdapterDrivesItsProperty) {
    Runner runner;
    auto& go = SceneObject::Create("panel");
    auto& group = go.Add<CanvasGroup>();
    auto& label = SceneObject::Create("label", &go.transform()).Add<Label>();
    auto& image = SceneObject::Create("bar", &go.transform()).Add<Image>();
    label.SetColor({0.2f, 0.4f, 0.6f, 0.0f});
    image.SetFillAmount(0.0f);

    TweenAlpha(group, 0.0f, 1.0f)->SetEase(Ease::Linear);
    TweenAlpha(label, 1.0f, 1.0f)->SetEase(Ease::Linear);
    TweenFill(image, 1.0f, 1.0f)->SetEase(Ease::Linear);
    runner.Run(2, kDt);
    EXPECT_FLOAT_EQ(group.alpha(), 0.5f);
    EXPECT_FLOAT_EQ(label.color().a, 0.5f);
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.5f);

    label.SetColor({1, 1, 1, label.color().a}); // recoloured mid-fade: kept
    TweenColor(image, Rgba{1, 0, 0, 0.5f}, 0.5f)->SetEase(Ease::Linear);
    runner.Run(2, kDt);
    EXPECT_EQ(group.alpha(), 0.0f);
    EXPECT_EQ(label.color(), (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(image.fillAmount(), 1.0f);
    EXPECT_EQ(image.color(), (Rgba{1, 0, 0, 0.5f}));
}

TEST(UiTweens, DestroyedElementsEndQuietly) {
    Runner runner;
    auto& go = SceneObject::Create("panel");
    auto tg = TweenAlpha(go.Add<CanvasGroup>(), 0.0f, 1.0f);
    auto ti = TweenFill(go.Add<Image>(), 0.0f, 1.0f);
    runner.Run(1, kDt);
    DestroyNow(&go);
    runner.Run(4, kDt); // under AddressSanitizer any touch of freed memory is caught
    EXPECT_FALSE(tg->IsActive());
    EXPECT_FALSE(ti->IsActive());
}

} // namespace
} // namespace sc
