// Pointer and keyboard input for one frame. A source (the window, or a script in tests
// and headless runs) feeds events; the engine turns them into per-frame states at the
// start of each frame: pressed this frame, held, released this frame.
//
// Pointer positions are screen pixels, origin bottom-left, y up. Button 0 is the primary
// pointer (touch, left mouse), 1 the secondary (right mouse).
#pragma once

#include "platform/core/Math.hpp"
#include "platform/core/Reflect.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace sc {

enum class KeyCode : int { None = 0, Space = 32, R = 114, Escape = 27, D = 100, F1 = 1073741882 };

/// Key names for scene data ("Space", "R", ...).
template <>
const EnumInfo& EnumInfoOf<KeyCode>();

struct InputEvent {
    enum class Type { PointerPress, PointerMove, PointerRelease, KeyPress, KeyRelease };
    Type type;
    Vec2 position{}; // pointer events
    int button = 0;  // pointer events
    int key = 0;     // key events
};

class InputState {
public:
    /// Queues an event for the next frame.
    void Push(const InputEvent& e) { queued_.push_back(e); }
    /// Applies the queued events: called by the engine at the start of a frame.
    void BeginFrame();

    /// The pointer as the game sees it: a press that the screen UI claimed (a button under
    /// it) is the UI's from its press to its release, and reads as no press here.
    bool PointerPressed(int b) const { return Valid(b) && buttons_[b].down && !buttons_[b].claimed; }
    bool PointerHeld(int b) const { return Valid(b) && buttons_[b].held && !buttons_[b].claimed; }
    bool PointerReleased(int b) const { return Valid(b) && buttons_[b].up && !buttons_[b].claimed; }
    /// The pointer as it is, claimed or not (the screen UI reads it).
    bool RawPointerPressed(int b) const { return Valid(b) && buttons_[b].down; }
    bool RawPointerHeld(int b) const { return Valid(b) && buttons_[b].held; }
    bool RawPointerReleased(int b) const { return Valid(b) && buttons_[b].up; }
    /// Claims the press of button `b` made this frame, up to and including its release: the
    /// screen UI calls it for a press on a button, so that pressing a button never aims.
    void ClaimPointer(int b) {
        if (Valid(b) && buttons_[b].down) buttons_[b].claimed = true;
    }
    bool PointerClaimed(int b) const { return Valid(b) && buttons_[b].claimed; }
    Vec2 pointerPosition() const { return pointer_; }
    bool KeyPressed(int key) const;
    bool KeyHeld(int key) const;
    bool KeyReleased(int key) const;
    /// "Mouse X": horizontal pointer movement this frame in pixels × 0.1.
    float Axis(std::string_view name) const;

private:
    struct Button {
        bool down = false, held = false, up = false;
        bool claimed = false; ///< The press under way (or just let go) is the UI's.
    };
    struct Key {
        bool down = false, held = false, up = false;
    };
    static bool Valid(int b) { return b >= 0 && b < 2; }
    std::vector<InputEvent> queued_;
    Button buttons_[2];
    std::unordered_map<int, Key> keys_;
    Vec2 pointer_{};
    Vec2 framePointerStart_{};
};

/// Static access to the running engine's input.
class Input {
public:
    static bool PointerPressed(int b);
    static bool PointerHeld(int b);
    static bool PointerReleased(int b);
    static Vec2 pointerPosition();
    static bool KeyPressed(KeyCode k);
    static bool KeyHeld(KeyCode k);
    static bool KeyReleased(KeyCode k);
    static float Axis(std::string_view name);
};

} // namespace sc
