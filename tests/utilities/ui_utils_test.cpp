// UIUtils answers with the UI ray cast's hits as scene references: every element under a
// point, top-most first, the first of them, or none over empty screen space.
#include "Scripts/Utilites/UIUtils.hpp"

#include "platform/core/Runner.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(UIUtils, ElementsUnderAScreenPointTopMostFirst) {
    Runner runner;
    Screen::SetSize(1080, 1920);
    auto& canvas = SceneObject::Create("Canvas");
    canvas.Add<Canvas>();
    auto add = [](const char* name, Transform& parent, Vec2 size) -> SceneObject& {
        auto& g = SceneObject::Create(name, &parent);
        g.Add<UiRect>().size = size;
        g.Add<Image>();
        return g;
    };
    SceneObject& panel = add("Panel", canvas.transform(), {600, 600});
    SceneObject& button = add("Button", panel.transform(), {200, 200});
    // A caption over the button that lets pointers through.
    SceneObject& caption = add("Caption", button.transform(), {200, 200});
    caption.Get<Image>()->SetPointerTarget(false);

    const Vec2 centre{540, 960}, inPanel{540 + 250, 960}, empty{20, 20};
    std::vector<Ref<SceneObject>> hits = UIUtils::GetUIElements(centre);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].Get(), &button);
    EXPECT_EQ(hits[1].Get(), &panel);
    EXPECT_EQ(UIUtils::GetUIElement(centre).Get(), &button);
    EXPECT_EQ(UIUtils::GetUIElement(inPanel).Get(), &panel);

    EXPECT_TRUE(UIUtils::GetUIElements(empty).empty());
    Ref<SceneObject> none = UIUtils::GetUIElement(empty);
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.IsUnset());

    // The answer is a handle: it reads absent once the element is gone.
    Ref<SceneObject> top = UIUtils::GetUIElement(centre);
    DestroyNow(&button);
    EXPECT_FALSE(top);
    EXPECT_EQ(UIUtils::GetUIElement(centre).Get(), &panel);
}

} // namespace
} // namespace sc
