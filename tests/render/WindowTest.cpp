// Event translation of the SDL window, fed with synthetic SDL events.
#include "platform/render/Window.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(Window, TranslatesPointerKeyAndQuitEventsToScreenPixels) {
    Window w(WindowOptions::Offscreen(200, 300));
    EXPECT_EQ(w.Width(), 200);
    EXPECT_EQ(w.Height(), 300);
    EXPECT_FALSE(w.RendererName().empty());
    w.PollEvents(); // drop whatever the window's creation queued

    w.InjectPointerButton(1, true, 10, 20); // left
    w.InjectMouseMotion(15, 0);
    w.InjectPointerButton(3, true, 5, 299); // right
    w.InjectPointerButton(2, true, 5, 5);   // middle: not a pointer button of the game
    w.InjectPointerButton(1, false, 15, 0);
    w.InjectKey(keys::kSpace, true);
    w.InjectKey(keys::kSpace, true, true); // auto-repeat is not a new press
    w.InjectKey(keys::kR, false);
    w.InjectQuit();
    const std::vector<WindowEvent>& ev = w.PollEvents();

    ASSERT_EQ(ev.size(), 7u);
    EXPECT_EQ(ev[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(ev[0].button, 0);
    EXPECT_EQ(ev[0].position, (Vec2{10, 279})); // y flipped: origin at the bottom-left
    EXPECT_EQ(ev[1].type, WindowEventType::PointerMove);
    EXPECT_EQ(ev[1].position, (Vec2{15, 299}));
    EXPECT_EQ(ev[2].type, WindowEventType::PointerDown);
    EXPECT_EQ(ev[2].button, 1);
    EXPECT_EQ(ev[2].position, (Vec2{5, 0}));
    EXPECT_EQ(ev[3].type, WindowEventType::PointerUp);
    EXPECT_EQ(ev[3].button, 0);
    EXPECT_EQ(ev[4].type, WindowEventType::KeyDown);
    EXPECT_EQ(ev[4].key, 32);
    EXPECT_EQ(ev[5].type, WindowEventType::KeyUp);
    EXPECT_EQ(ev[5].key, 114);
    EXPECT_EQ(ev[6].type, WindowEventType::Quit);

    EXPECT_TRUE(w.PollEvents().empty());

    // Pointer and key events map onto the engine's input; quit stays with the app.
    InputEvent in;
    ASSERT_TRUE(ToInputEvent(ev[0], in));
    EXPECT_EQ(in.type, InputEvent::Type::PointerPress);
    EXPECT_EQ(in.position, (Vec2{10, 279}));
    ASSERT_TRUE(ToInputEvent(ev[2], in));
    EXPECT_EQ(in.button, 1);
    ASSERT_TRUE(ToInputEvent(ev[3], in));
    EXPECT_EQ(in.type, InputEvent::Type::PointerRelease);
    ASSERT_TRUE(ToInputEvent(ev[4], in));
    EXPECT_EQ(in.type, InputEvent::Type::KeyPress);
    EXPECT_EQ(in.key, static_cast<int>(KeyCode::Space));
    EXPECT_FALSE(ToInputEvent(ev[6], in));
}

} // namespace
} // namespace sc
