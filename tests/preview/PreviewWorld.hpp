// The preview tests' fixture: the engine world (tests/support/TestWorlds.hpp) with the
// prediction module prepared, builders for the objects that the preview tests use, scene files
// loaded as build scenes, and scripted pointer input that runs the frame applying it.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"
#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sc::test {

const std::filesystem::path kScenes = SC_SOURCE_DIR "/scenes";

class PreviewWorld : public EngineWorld {
protected:
    PreviewWorld() { PredictionSystem::Initialize(); }

    /// A unit dynamic box that takes part in prediction and draws its predicted path.
    static SceneObject& DrawnBox(const std::string& name, Vec3 position) {
        return Box(name, position, [](SceneObject& g) {
            g.Add<PredictionObject>();
            g.Add<LineRenderer>();
            g.Add<TrajectoryPredictionDrawer>().line = g.Get<LineRenderer>();
        });
    }

    static TrajectoryPredictionDrawer& DrawerOf(SceneObject& g) {
        return *g.Get<TrajectoryPredictionDrawer>();
    }
    static LineRenderer& LineOf(SceneObject& g) { return *g.Get<LineRenderer>(); }

    /// An object outside every scene, as a template file gives one: it never wakes itself.
    static std::shared_ptr<SceneObject> MakeTemplate(const std::string& name) {
        auto t = std::make_shared<SceneObject>(name);
        t->Attach(std::make_shared<Transform>());
        return t;
    }

    /// A root object of the active scene by name, or null.
    static SceneObject* Root(const std::string& name) {
        for (SceneObject* g : Scenes::Active().RootObjects())
            if (g->name() == name && !g->IsDestroyed()) return g;
        return nullptr;
    }
    /// Live roots of the named scene called `name`.
    static int RootsNamed(const std::string& scene, const std::string& name) {
        Scene* s = Scenes::Find(scene);
        int n = 0;
        if (s)
            for (SceneObject* g : s->RootObjects())
                n += g->name() == name && !g->IsDestroyed() ? 1 : 0;
        return n;
    }

    /// Loads scene-file text as build scene 0.
    bool LoadText(const std::string& text) {
        runner.SetBuildList({{"Test", [text](Scene& s) { LoadSceneText(text, "test.json", s); }}});
        return runner.LoadSceneNow(0);
    }
    /// Loads a scene file of the repository's scenes folder as build scene 0.
    bool LoadFile(const std::string& file) {
        SceneFileOptions options;
        // Templates sit beside the scene's build list: scenes/templates, scenes/demos/templates.
        options.templatesDir = (kScenes / file).parent_path() / "templates";
        runner.SetBuildList(
            {{file, [file, options](Scene& s) { LoadSceneFile(kScenes / file, s, options); }}});
        return runner.LoadSceneNow(0);
    }

    // Pointer input: each call queues one event and runs the frame that applies it.
    void Press(Vec2 at = {540, 960}) { Pointer(InputEvent::Type::PointerPress, at); }
    void Move(Vec2 to) { Pointer(InputEvent::Type::PointerMove, to); }
    void Release() { Pointer(InputEvent::Type::PointerRelease, pointer_); }
    /// Press and release applied in the same frame.
    void Tap(Vec2 at = {540, 960}) {
        pointer_ = at;
        runner.input.Push(InputEvent{InputEvent::Type::PointerPress, at, 0, 0});
        runner.input.Push(InputEvent{InputEvent::Type::PointerRelease, at, 0, 0});
        runner.Step(kDt);
    }
    void Key(KeyCode key) {
        runner.input.Push(InputEvent{InputEvent::Type::KeyPress, {}, 0, static_cast<int>(key)});
        runner.Step(kDt);
        runner.input.Push(InputEvent{InputEvent::Type::KeyRelease, {}, 0, static_cast<int>(key)});
    }

    /// Counts prediction runs from now on.
    void CountRuns() { PredictionSystem::OnSimulate() += {this, &PreviewWorld::OnRun}; }
    void StopCounting() { PredictionSystem::OnSimulate() -= {this, &PreviewWorld::OnRun}; }

    /// Frames in which a counted run ended, and the step count the last one was asked for.
    std::vector<std::uint64_t> runFrames;
    int lastIterations = -1;

private:
    void Pointer(InputEvent::Type type, Vec2 at) {
        pointer_ = at;
        runner.input.Push(InputEvent{type, at, 0, 0});
        runner.Step(kDt);
    }
    void OnRun(int iterations) {
        runFrames.push_back(runner.time.frameCount);
        lastIterations = iterations;
    }
    Vec2 pointer_{540, 960};
};

} // namespace sc::test
