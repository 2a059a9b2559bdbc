// Screen UI on scene objects: layout into the frame, the UI ray cast and button clicks,
// driven headless with scripted pointer input on a 540 x 960 screen (canvas scale 0.5).
#include "platform/ui/UiSystem.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace sc {
namespace {

class Ui : public ::testing::Test {
protected:
    Ui() {
        Screen::SetSize(540, 960);
        canvas = &SceneObject::Create("Canvas");
        canvas->Add<Canvas>();
    }
    ~Ui() override { Screen::SetSize(1080, 1920); }

    /// An image of `size` canvas units with its centre at `centre` (canvas units from the
    /// canvas centre).
    Image& AddImage(const char* name, Vec2 centre, Vec2 size, Transform* parent = nullptr) {
        auto& g = SceneObject::Create(name, parent ? parent : &canvas->transform());
        g.Add<UiRect>().size = size;
        g.transform().SetLocalPosition({centre.x, centre.y, 0});
        return g.Add<Image>();
    }
    std::vector<std::string> HitNames(Vec2 screen) {
        std::vector<std::string> names;
        for (SceneObject* g : UiRayCastAll(screen))
            names.push_back(g->name());
        return names;
    }
    void Press(Vec2 p) {
        runner.input.Push({InputEvent::Type::PointerMove, p, 0, 0});
        runner.input.Push({InputEvent::Type::PointerPress, p, 0, 0});
        runner.Step(0.02f);
    }
    void Release(Vec2 p) {
        runner.input.Push({InputEvent::Type::PointerMove, p, 0, 0});
        runner.input.Push({InputEvent::Type::PointerRelease, p, 0, 0});
        runner.Step(0.02f);
    }
    RenderFrame& Collect() {
        RenderSystem::Get().Collect(frame, {540, 960});
        return frame;
    }

    // Declared first, so the runner exists before the constructor body creates scene objects and
    // is destroyed after the other members.
    Runner runner;
    SceneObject* canvas = nullptr;
    RenderFrame frame;
};

TEST_F(Ui, CanvasScalesElementsAndDrawsThemInHierarchyOrder) {
    Image& panel = AddImage("panel", {0, 0}, {400, 200});
    panel.SetColor({0, 0, 1, 1});
    auto& label = SceneObject::Create("label", &panel.transform()).Add<Label>();
    label.SetText("Level 4");
    label.SetFontSize(80);
    Image& bar = AddImage("bar", {0, -300}, {600, 40});
    bar.SetMode(ImageMode::Fill);
    bar.SetFillDirection(FillDirection::Across);
    bar.SetFillAmount(1.5f);
    EXPECT_EQ(bar.fillAmount(), 1.0f);
    bar.SetFillAmount(0.25f);

    Collect();
    ASSERT_EQ(frame.ui.size(), 3u);
    const UiItem& p = frame.ui[0];
    EXPECT_EQ(p.kind, UiItem::Kind::Rect);
    EXPECT_EQ(p.min, (Vec2{170, 430})); // 200 x 100 pixels around the centre (270, 480)
    EXPECT_EQ(p.max, (Vec2{370, 530}));
    const UiItem& t = frame.ui[1];
    EXPECT_EQ(t.kind, UiItem::Kind::Text);
    EXPECT_EQ(frame.String(t.text), "Level 4");
    EXPECT_EQ(t.min, p.min); // a child without a rectangle fills its parent
    EXPECT_FLOAT_EQ(t.fontSize, 40);
    EXPECT_TRUE(frame.ui[2].filled);
    EXPECT_FLOAT_EQ(frame.ui[2].fillAmount, 0.25f);

    // The banner pattern: scaled to nothing it draws nothing; half-grown, half the size.
    label.transform().SetLocalScale(Vec3::Zero());
    EXPECT_EQ(Collect().ui.size(), 2u);
    label.transform().SetLocalScale(Vec3::One() * 0.5f);
    ASSERT_EQ(Collect().ui.size(), 3u);
    EXPECT_FLOAT_EQ(frame.ui[1].fontSize, 20);
    EXPECT_EQ(frame.ui[1].min, (Vec2{220, 455}));
}

TEST_F(Ui, CanvasGroupsFadeTheirSubtreeAndHiddenElementsDrawNothing) {
    auto& groupObj = SceneObject::Create("group", &canvas->transform());
    auto& group = groupObj.Add<CanvasGroup>();
    Image& a = AddImage("a", {0, 0}, {100, 100}, &groupObj.transform());
    a.SetColor({1, 1, 1, 0.8f});
    auto& inner = SceneObject::Create("inner", &groupObj.transform());
    inner.Add<CanvasGroup>().SetAlpha(0.5f);
    AddImage("b", {0, 0}, {100, 100}, &inner.transform());
    Image& off = AddImage("off", {0, 0}, {10, 10}, &groupObj.transform());
    off.SetEnabled(false);
    AddImage("inactive", {0, 0}, {10, 10}, &groupObj.transform()).sceneObject().SetActive(false);

    group.SetAlpha(0.5f);
    Collect();
    ASSERT_EQ(frame.ui.size(), 2u);
    EXPECT_FLOAT_EQ(frame.ui[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(frame.ui[1].color.a, 0.25f);
    group.SetAlpha(0);
    EXPECT_TRUE(Collect().ui.empty());
    canvas->Get<Canvas>()->SetEnabled(false);
    group.SetAlpha(1);
    EXPECT_TRUE(Collect().ui.empty());
}

TEST_F(Ui, RaycastReturnsEveryElementUnderThePointTopMostFirst) {
    AddImage("back", {0, 0}, {400, 400});
    AddImage("front", {50, 0}, {200, 200});
    AddImage("ghost", {0, 0}, {400, 400}).SetPointerTarget(false);
    auto& shield = SceneObject::Create("shield", &canvas->transform());
    shield.Add<CanvasGroup>().SetBlocksPointer(false);
    AddImage("shielded", {0, 0}, {400, 400}, &shield.transform());
    auto& overlay = SceneObject::Create("Overlay");
    overlay.Add<Canvas>().SetDrawOrder(5);
    auto& top = SceneObject::Create("top", &overlay.transform());
    top.Add<UiRect>().size = {100, 100};
    top.Add<Image>();
    // A later canvas with a lower order still lies underneath.
    auto& under = SceneObject::Create("Under");
    under.Add<Canvas>().SetDrawOrder(-1);
    auto& low = SceneObject::Create("low", &under.transform());
    low.Add<UiRect>().size = {1000, 1000};
    low.Add<Image>();

    EXPECT_EQ(HitNames({270, 480}), (std::vector<std::string>{"top", "front", "back", "low"}));
    EXPECT_EQ(HitNames({200, 480}), (std::vector<std::string>{"back", "low"})); // left of "front"
    EXPECT_TRUE(HitNames({5, 5}).empty());
}

TEST_F(Ui, ButtonClicksOnPressAndReleaseOverIt) {
    auto& buttonObj = SceneObject::Create("button", &canvas->transform());
    buttonObj.Add<UiRect>().size = {200, 200};
    buttonObj.Add<Image>();
    auto& button = buttonObj.Add<Button>();
    auto& icon = SceneObject::Create("icon", &buttonObj.transform());
    icon.Add<Image>(); // hits land on the child; the click finds the button above it
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    const Vec2 over{270, 480}, away{20, 20};

    Press(over);
    EXPECT_EQ(clicks, 0);
    Release(over);
    EXPECT_EQ(clicks, 1);
    Press(over);
    Release(away);
    Press(away);
    Release(over);
    EXPECT_EQ(clicks, 1);

    // Game time stopped (a completion panel): the button still works.
    runner.time.timeScale = 0;
    Press(over);
    Release(over);
    EXPECT_EQ(clicks, 2);

    button.SetInteractable(false);
    Press(over);
    Release(over);
    button.SetInteractable(true);
    auto& group = canvas->Add<CanvasGroup>();
    group.SetInteractable(false);
    Press(over);
    Release(over);
    EXPECT_EQ(clicks, 2);
    group.SetInteractable(true);

    // A listener that throws is reported and the next click still arrives.
    button.onClick.AddListener([] { throw std::runtime_error("boom"); });
    Press(over);
    Release(over);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(runner.log.Contains("boom"));
}

// A press on a button is the button's from its press to its release: the game's pointer
// reads no press, hold or release, so pressing a button never aims. A press elsewhere, on a
// plain image or on the field, reaches the game; so does one on a button it cannot click.
TEST_F(Ui, APressOnAButtonIsClaimedFromTheGameUntilItsRelease) {
    auto& buttonObj = SceneObject::Create("button", &canvas->transform());
    buttonObj.Add<UiRect>().size = {200, 200};
    buttonObj.Add<Image>();
    auto& button = buttonObj.Add<Button>();
    AddImage("panel", {0, 600}, {400, 200});
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    const Vec2 over{270, 480}, onPanel{270, 780}, away{20, 20};
    struct Seen {
        bool pressed, held, released;
    };
    auto seen = [&] {
        return Seen{runner.input.PointerPressed(0), runner.input.PointerHeld(0),
                    runner.input.PointerReleased(0)};
    };

    Press(over);
    EXPECT_FALSE(seen().pressed);
    EXPECT_FALSE(seen().held);
    runner.input.Push({InputEvent::Type::PointerMove, away, 0, 0});
    runner.Step(0.02f); // dragged off the button: still the button's press
    EXPECT_FALSE(seen().held);
    Release(away);
    EXPECT_FALSE(seen().released);
    EXPECT_EQ(clicks, 0);
    Press(over);
    Release(over);
    EXPECT_EQ(clicks, 1) << "the button itself still sees its press";

    struct Case {
        const char* what;
        Vec2 at;
        std::function<void()> before;
    } reaching[] = {
        {"on the field", away, [] {}},
        {"on a plain image", onPanel, [] {}},
        {"on a button that cannot be clicked", over, [&] { button.SetInteractable(false); }},
    };
    for (const Case& c : reaching) {
        SCOPED_TRACE(c.what);
        c.before();
        Press(c.at);
        EXPECT_TRUE(seen().pressed);
        EXPECT_TRUE(seen().held);
        Release(c.at);
        EXPECT_TRUE(seen().released);
    }
}

// Held down with the pointer over it, a button and its label draw pressed: shrunk about the
// button's centre and tinted. Dragged off, it lets go; released, it is drawn as before.
TEST_F(Ui, AHeldButtonDrawsPressedWithWhatItHolds) {
    auto& buttonObj = SceneObject::Create("button", &canvas->transform());
    buttonObj.Add<UiRect>().size = {200, 100};
    Image& face = buttonObj.Add<Image>();
    face.SetColor({0.2f, 0.6f, 1, 1});
    face.SetCornerRadius(30);
    buttonObj.Add<Button>();
    auto& labelObj = SceneObject::Create("label", &buttonObj.transform());
    Label& label = labelObj.Add<Label>();
    label.SetText("Next");
    label.SetOutline({0, 0, 0, 1}, 0.1f);
    const Vec2 over{270, 480}, away{20, 20};

    const RenderFrame rest = Collect();
    ASSERT_EQ(rest.ui.size(), 2u);
    EXPECT_FLOAT_EQ(rest.ui[0].cornerRadius, 15); // canvas units at half scale
    EXPECT_EQ(rest.ui[1].outlineColor, (Rgba{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(rest.ui[1].outlineWidth, 0.1f);

    Press(over);
    const RenderFrame held = Collect();
    const Vec2 centre = (rest.ui[0].min + rest.ui[0].max) * 0.5f;
    EXPECT_EQ((held.ui[0].min + held.ui[0].max) * 0.5f, centre);
    EXPECT_NEAR((held.ui[0].max - held.ui[0].min).x, 0.94f * (rest.ui[0].max - rest.ui[0].min).x, 1e-3f);
    EXPECT_LT(held.ui[0].color.b, rest.ui[0].color.b);
    EXPECT_LT(held.ui[1].fontSize, rest.ui[1].fontSize);

    runner.input.Push({InputEvent::Type::PointerMove, away, 0, 0});
    runner.Step(0.02f);
    EXPECT_EQ(Collect().ui[0].min, rest.ui[0].min) << "dragged off, it lets go";
    runner.input.Push({InputEvent::Type::PointerMove, over, 0, 0});
    runner.Step(0.02f);
    EXPECT_NE(Collect().ui[0].min, rest.ui[0].min) << "back over it, pressed again";
    Release(over);
    EXPECT_EQ(Collect().ui[0].min, rest.ui[0].min);
    EXPECT_EQ(frame.ui[0].color, rest.ui[0].color);
}

TEST_F(Ui, TextsOutsideAScreenCanvasAreWorldLabels) {
    auto& cube = SceneObject::Create("cube");
    cube.transform().SetPosition({0, 1, 5});
    cube.transform().SetLocalScale(Vec3::One() * 2);
    auto& face = SceneObject::Create("face", &cube.transform());
    face.transform().SetLocalPosition({0, 0, -0.51f});
    auto& label = face.Add<Label>();
    label.SetText("3");
    label.SetFontSize(0.6f);
    auto& screenLabel = SceneObject::Create("caption", &canvas->transform()).Add<Label>();
    screenLabel.SetText("Level");
    auto& worldCanvas = SceneObject::Create("board");
    worldCanvas.Add<Canvas>().SetPlacement(CanvasPlacement::World);
    auto& boardText = SceneObject::Create("sign", &worldCanvas.transform()).Add<Label>();
    boardText.SetText("Go");

    Collect();
    ASSERT_EQ(frame.worldTexts.size(), 2u);
    const TextItem& t = frame.worldTexts[0];
    EXPECT_EQ(frame.String(t.text), "3");
    EXPECT_FLOAT_EQ(t.fontSize, 0.6f);
    Vec3 at = t.world.Translation();
    EXPECT_NEAR(at.z, 5 - 1.02f, 1e-5f);
    EXPECT_FLOAT_EQ(t.world.m[0], 2.0f);
    EXPECT_EQ(frame.String(frame.worldTexts[1].text), "Go");
    ASSERT_EQ(frame.ui.size(), 1u);
    label.sceneObject().SetActive(false);
    EXPECT_EQ(Collect().worldTexts.size(), 1u);
}

} // namespace
} // namespace sc
