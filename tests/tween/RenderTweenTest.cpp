// Tweens of render objects: each adapter drives its own property, fades keep the colour, and
// a target that goes away ends its tween quietly.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/tween/RenderTweens.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

constexpr float kDt = 0.25f;

TEST(RenderTweens, EachAdapterDrivesItsProperty) {
    Runner runner;
    auto material = Material::Create("m", Rgba{0, 0, 0, 1});
    auto& go = SceneObject::Create("thing");
    auto& sprite = go.Add<SpriteRenderer>();
    auto& camera = go.Add<Camera>();
    sprite.SetColor({0.2f, 0.4f, 0.6f, 1.0f});
    camera.SetFieldOfView(60.0f);

    TweenColor(*material, Rgba{1, 0.5f, 0, 0}, 1.0f)->SetEase(Ease::Linear);
    TweenAlpha(sprite, 0.0f, 1.0f)->SetEase(Ease::Linear);
    TweenFieldOfView(camera, 40.0f, 1.0f)->SetEase(Ease::Linear);
    runner.Run(2, kDt);
    EXPECT_FLOAT_EQ(material->color().r, 0.5f);
    EXPECT_FLOAT_EQ(material->color().a, 0.5f);
    EXPECT_FLOAT_EQ(sprite.color().a, 0.5f);
    EXPECT_FLOAT_EQ(camera.fieldOfView(), 50.0f);

    sprite.SetColor({0.9f, 0.9f, 0.9f, sprite.color().a}); // recoloured mid-fade: kept
    runner.Run(2, kDt);
    EXPECT_EQ(material->color(), (Rgba{1, 0.5f, 0, 0}));
    EXPECT_EQ(sprite.color(), (Rgba{0.9f, 0.9f, 0.9f, 0.0f}));
    EXPECT_EQ(camera.fieldOfView(), 40.0f);
}

TEST(RenderTweens, GoneTargetsEndQuietly) {
    Runner runner;
    auto material = Material::Create("m");
    auto& go = SceneObject::Create("thing");
    auto& sprite = go.Add<SpriteRenderer>();
    auto& camera = go.Add<Camera>();
    auto tm = TweenAlpha(*material, 0.0f, 1.0f);
    auto ts = TweenColor(sprite, Rgba::Red(), 1.0f);
    auto tc = TweenFieldOfView(camera, 10.0f, 1.0f);
    runner.Run(1, kDt);
    material.reset();   // the last holder lets go: freed
    DestroyNow(&go);    // sprite and camera go with their object
    runner.Run(4, kDt); // under AddressSanitizer any touch of freed memory is caught
    EXPECT_FALSE(tm->IsActive());
    EXPECT_FALSE(ts->IsActive());
    EXPECT_FALSE(tc->IsActive());
    EXPECT_FALSE(tm->IsComplete());
}

} // namespace
} // namespace sc
