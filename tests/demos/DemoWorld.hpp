// Test fixture for the demo behaviours: the engine world (tests/support/TestWorlds.hpp) on a
// phone-sized screen, with pointer and key events queued for the next frame.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc::test {

class DemoWorld : public EngineWorld {
protected:
    DemoWorld() {
        runner.time.fixedStep = kDt;
        Screen::SetSize(1080, 1920);
    }

    void Pointer(InputEvent::Type type, Vec2 at, int button = 0) { Input({type, at, button, 0}); }
    void Key(KeyCode key, bool press = true) {
        Input({press ? InputEvent::Type::KeyPress : InputEvent::Type::KeyRelease,
               {},
               0,
               static_cast<int>(key)});
    }
};

} // namespace sc::test
