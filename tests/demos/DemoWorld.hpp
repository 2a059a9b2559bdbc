// Test fixture for the demo behaviours: an engine stepped with frames of exactly one physics
// step (0.02 s), objects made from code, scripted pointer and key input, and a check that
// nothing went to the error log.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc::test {

class DemoWorld : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    Runner runner;

    DemoWorld() {
        runner.time.fixedStep = kStep;
        Screen::SetSize(1080, 1920);
    }

    void Step(int frames = 1) { runner.Run(frames, kStep); }

    SceneObject& Make(const std::string& name, Vec3 position = {}, Transform* parent = nullptr) {
        SceneObject& g = SceneObject::Create(name, parent);
        g.transform().SetPosition(position);
        return g;
    }

    void Pointer(InputEvent::Type type, Vec2 at, int button = 0) { runner.input.Push({type, at, button, 0}); }
    void Key(KeyCode key, bool press = true) {
        runner.input.Push({press ? InputEvent::Type::KeyPress : InputEvent::Type::KeyRelease,
                           {},
                           0,
                           static_cast<int>(key)});
    }

    int Count(const std::string& text) const { return runner.log.Count(text); }
    /// Error lines so far, each also reported as a failure.
    int Errors() const {
        int n = 0;
        for (const auto& l : runner.log.lines)
            if (l.error) {
                ADD_FAILURE() << l.text;
                ++n;
            }
        return n;
    }
};

} // namespace sc::test
