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
    for (auto& b : buttons_)
        b.down = b.up = false;
    for (auto& [code, k] : keys_)
        k.down = k.up = false;
    framePointerStart_ = pointer_;
    for (const InputEvent& e : queued_) {
        switch (e.type) {
        case InputEvent::Type::PointerPress:
            pointer_ = e.position;
            if (Valid(e.button)) buttons_[e.button].down = buttons_[e.button].held = true;
            break;
        case InputEvent::Type::PointerMove:
            pointer_ = e.position;
            break;
        case InputEvent::Type::PointerRelease:
            pointer_ = e.position;
            if (Valid(e.button)) {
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

bool InputState::GetKeyDown(int key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.down;
}
bool InputState::GetKey(int key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.held;
}
bool InputState::GetKeyUp(int key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.up;
}

float InputState::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return (pointer_.x - framePointerStart_.x) * 0.1f;
    if (name == "Mouse Y") return (pointer_.y - framePointerStart_.y) * 0.1f;
    return 0.0f;
}

bool Input::GetMouseButtonDown(int b) {
    return Runner::Current().input.GetMouseButtonDown(b);
}
bool Input::GetMouseButton(int b) {
    return Runner::Current().input.GetMouseButton(b);
}
bool Input::GetMouseButtonUp(int b) {
    return Runner::Current().input.GetMouseButtonUp(b);
}
Vec2 Input::mousePosition() {
    return Runner::Current().input.mousePosition();
}
bool Input::GetKeyDown(KeyCode k) {
    return Runner::Current().input.GetKeyDown(static_cast<int>(k));
}
bool Input::GetKey(KeyCode k) {
    return Runner::Current().input.GetKey(static_cast<int>(k));
}
bool Input::GetKeyUp(KeyCode k) {
    return Runner::Current().input.GetKeyUp(static_cast<int>(k));
}
float Input::GetAxis(std::string_view name) {
    return Runner::Current().input.GetAxis(name);
}

} // namespace sc
