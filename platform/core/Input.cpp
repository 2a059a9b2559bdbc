/*
 * Turns queued pointer and key events into states that hold still for one frame, and answers
 * questions about them. Events wait in a queue until BeginFrame clears the previous frame's edges
 * and replays them in the order they were pushed; the queries only read the outcome, so they agree
 * with each other until the next BeginFrame. The static Input functions forward to the state held
 * by the current Runner.
 */
#include "platform/core/Input.hpp"

#include "platform/core/Runner.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<KeyCode>() {
    static const EnumInfo info{{{"None", static_cast<int>(KeyCode::None)},
                                {"Space", static_cast<int>(KeyCode::Space)},
                                {"R", static_cast<int>(KeyCode::R)},
                                {"Escape", static_cast<int>(KeyCode::Escape)},
                                {"D", static_cast<int>(KeyCode::D)},
                                {"F1", static_cast<int>(KeyCode::F1)}}};
    return info;
}

void InputState::BeginFrame() {
    // Runs before the replay, so `held` is still last frame's. A claim therefore covers the frame
    // of the release itself and ends one frame later.
    for (auto& b : buttons_) {
        // A claim lasts until the claimed press has been let go.
        if (!b.held) b.claimed = false;
        b.down = b.up = false;
    }
    for (auto& [code, k] : keys_)
        k.down = k.up = false;
    // Taken before the replay, so Axis sees the frame's net movement: from x = 100 to x = 130
    // gives 3.0, and a move out and back gives 0.
    framePointerStart_ = pointer_;
    for (const InputEvent& e : queued_) {
        switch (e.type) {
        case InputEvent::Type::PointerPress:
            pointer_ = e.position;
            // A button other than 0 or 1 still moves the pointer but changes no button state.
            if (Valid(e.button)) buttons_[e.button].down = buttons_[e.button].held = true;
            break;
        case InputEvent::Type::PointerMove:
            pointer_ = e.position;
            break;
        case InputEvent::Type::PointerRelease:
            pointer_ = e.position;
            if (Valid(e.button)) {
                // `down` is left alone: a press and release queued for one frame show both edges,
                // with `held` false.
                buttons_[e.button].up = true;
                buttons_[e.button].held = false;
            }
            break;
        case InputEvent::Type::KeyPress: {
            Key& k = keys_[e.key];
            k.down = k.held = true;
            break;
        }
        case InputEvent::Type::KeyRelease: {
            Key& k = keys_[e.key];
            k.up = true;
            k.held = false;
            break;
        }
        }
    }
    queued_.clear();
}

bool InputState::KeyPressed(int key) const {
    // Looks up with find, since a query must not add an entry; a key never seen reads as not
    // pressed.
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.down;
}
bool InputState::KeyHeld(int key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.held;
}
bool InputState::KeyReleased(int key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.up;
}

float InputState::Axis(std::string_view name) const {
    if (name == "Mouse X") return (pointer_.x - framePointerStart_.x) * 0.1f;
    if (name == "Mouse Y") return (pointer_.y - framePointerStart_.y) * 0.1f;
    return 0.0f;
}

bool Input::PointerPressed(int b) {
    return Runner::Current().input.PointerPressed(b);
}
bool Input::PointerHeld(int b) {
    return Runner::Current().input.PointerHeld(b);
}
bool Input::PointerReleased(int b) {
    return Runner::Current().input.PointerReleased(b);
}
Vec2 Input::pointerPosition() {
    return Runner::Current().input.pointerPosition();
}
bool Input::KeyPressed(KeyCode k) {
    return Runner::Current().input.KeyPressed(static_cast<int>(k));
}
bool Input::KeyHeld(KeyCode k) {
    return Runner::Current().input.KeyHeld(static_cast<int>(k));
}
bool Input::KeyReleased(KeyCode k) {
    return Runner::Current().input.KeyReleased(static_cast<int>(k));
}
float Input::Axis(std::string_view name) {
    return Runner::Current().input.Axis(name);
}

} // namespace sc
