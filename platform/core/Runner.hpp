// The engine's owner and frame loop. One Runner exists while the game (or a test) runs; the
// static facades (Time, Input, Scenes, PrefStore, DevLog, Layers, Random) reach the running
// one. Everything the engine keeps lives in it (scenes, the layer table, the random generator,
// the modules' systems), so two runners in one process share nothing.
//
// One frame, Step(dt):
//   1. input is applied for the frame (and systems see it first: AfterInput);
//   2. delayed tasks whose real-time wait has elapsed resume;
//   3. fixed steps while the accumulator holds one: OnPhysicsStep hooks, then systems
//      (physics steps every automatic scene and reports contacts);
//   4. Start hooks due, Update hooks in execution order, stepped routines, delayed calls by
//      name, systems' per-frame update (tweens), AfterUpdate hooks;
//   5. the render callback (not in headless runs), deferred destruction, a pending scene load.
// An exception that escapes a hook is logged naming the object, the behaviour and the hook,
// and the frame goes on.
#pragma once

#include "platform/core/Event.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"

#include "platform/core/Coroutine.hpp"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace sc {

class Behaviour;
struct RoutineSlot;
class Component;
class SceneObject;
class Object;

struct TimeState {
    float frameStep = 0;     ///< Scaled frame time (fixed step inside OnPhysicsStep).
    float realFrameStep = 0; ///< Real frame time.
    float fixedStep = 0.02f; ///< Seconds per physics step.
    float timeScale = 1;     ///< 0 stops game time.
    double time = 0;         ///< Scaled seconds since start.
    double realTime = 0;     ///< Real seconds since start (simulated clock in headless runs).
    double fixedTime = 0;
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;
    int maxFixedStepsPerFrame = 8; ///< Bounds the catch-up after a long frame.
};

/// A module that takes part in the frame loop (physics, tweens). Made on first use through
/// Runner::System<T>() and destroyed with the runner, after the scenes.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// The runner this system belongs to.
    Runner& runner() const { return *runner_; }
    /// Once made and given its runner (what a constructor cannot know yet).
    virtual void OnAttached() {}
    /// At the start of a frame, once its input is applied and before any hook reads it (the
    /// screen UI claims presses on its buttons here).
    virtual void AfterInput() {}
    /// After the OnPhysicsStep hooks of one fixed step.
    virtual void OnFixedStep(float /*fixedDt*/) {}
    /// After the stepped routines of a frame; `scaledDt` is the frame's scaled time.
    virtual void OnUpdate(float /*scaledDt*/) {}
    /// Before the scene's objects are destroyed on unload.
    virtual void OnSceneUnloading(Scene& /*scene*/) {}

private:
    friend class Runner;
    Runner* runner_ = nullptr;
};

class Runner {
public:
    /// `seed` starts the runner's random generator.
    explicit Runner(std::uint64_t seed = 0);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    /// The running engine; raises when none exists.
    static Runner& Current();
    static Runner* CurrentOrNull();

    TimeState time;
    InputState input;
    PrefFile prefs;
    LogBook log;
    /// The layer names its scenes declared (Layers reads these).
    LayerTable layers;
    /// The shared random generator (Random draws from it).
    RandomGenerator random;
    /// Called in step 5 of every frame when set (the window renders here).
    std::function<void()> render;

    /// Sets the build list. Does not load anything.
    void SetBuildList(std::vector<BuildEntry> list);
    const std::vector<BuildEntry>& buildList() const { return buildList_; }
    /// Loads build scene `index` now (start of a run); false when it failed.
    bool LoadSceneNow(int buildIndex);
    /// Runs one frame of `dt` seconds of real time.
    void Step(float dt);
    /// Runs `frames` frames of `dt`.
    void Run(int frames, float dt);
    /// The fixed steps that a frame of `scaledFrameStep` seconds of game time would run if it
    /// began now, counted from the accumulator as the frame loop counts them (what a preview
    /// needs to know of the frame a release comes in).
    int FixedStepsAhead(float scaledFrameStep) const;

    /// Design mode, for a scene loaded to run a design-time command on: no game hooks run
    /// (the behaviours' creation, enable, disable, start, frame, physics-step, contact and
    /// destruction hooks) and physics never steps. A frame (Step or StepDesign) then only
    /// advances the clock and the stepped routines that commands started, and flushes
    /// deferred destruction. Set it before the scene loads.
    bool designMode() const { return designMode_; }
    void SetDesignMode(bool on) { designMode_ = on; }
    /// One design frame of `dt` seconds.
    void StepDesign(float dt);
    /// The game is playing: true from the runner's making until EndPlay (the window closed,
    /// the headless run ended); never in design mode.
    bool playing() const { return playing_ && !designMode_; }
    void EndPlay() { playing_ = false; }

    template <class T>
    T& System() {
        for (auto& s : systems_)
            if (s.type == std::type_index(typeid(T))) return *static_cast<T*>(s.sys.get());
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        static_cast<EngineSystem&>(ref).runner_ = this;
        systems_.push_back({std::type_index(typeid(T)), std::move(owned)});
        static_cast<EngineSystem&>(ref).OnAttached();
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        for (auto& s : systems_)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.sys.get());
        return nullptr;
    }

    /// Scene loads carried out so far: frame, name and build index.
    struct SceneLoadRecord {
        std::uint64_t frame;
        std::string name;
        int buildIndex;
    };
    const std::vector<SceneLoadRecord>& sceneLoads() const { return sceneLoads_; }

    /// Logs an exception from a hook: "Error in Type.Hook on 'path': what".
    void ReportHookError(const Component* c, const char* hook, const std::exception_ptr& e);

    // Scene state, for Scenes and the object model.
    std::vector<std::shared_ptr<Scene>>& openScenes() { return scenes_; }
    Scene& activeScene();
    Scene& persistentScene();
    void SetActiveScene(Scene& s) { active_ = s.weak_from_this(); }
    void RequestLoad(int buildIndex);
    Scene& CreateRuntimeScene(std::string name, SceneOptions params);
    /// Raised for every scene that unloads, after its objects went.
    Event<Scene&>& sceneUnloaded() { return sceneUnloaded_; }

    // Behaviour registry and deferred work, for the object model.
    void Register(Behaviour& b);
    void Unregister(Behaviour& b);
    void DestroyLater(Object& o, float delaySeconds);
    void ScheduleTask(coro::coroutine_handle<> h, double ms);
    /// First behaviour of a type whose object is active in the hierarchy, in creation order.
    Behaviour* FindFirst(const std::function<bool(Behaviour&)>& match) const;
    template <class T>
    T* FindFirstActive() const {
        return static_cast<T*>(FindFirst([](Behaviour& b) { return dynamic_cast<T*>(&b) != nullptr; }));
    }

private:
    struct SystemSlot {
        std::type_index type;
        std::unique_ptr<EngineSystem> sys;
    };
    struct Registered {
        Behaviour* b;
        std::uint64_t seq;
        int order;
    };
    struct PendingTask {
        double wakeAt;
        std::uint64_t seq;
        coro::coroutine_handle<> h;
    };
    struct PendingDestroy {
        std::weak_ptr<Object> target;
        double at; // game time
    };

    void AdvanceClock(float dt);
    void ResumeTasks();
    void FixedSteps();
    void RunStarts();
    void ForEachBehaviour(const char* hook, void (*fn)(Behaviour&));
    void RunRoutines();
    void RunCallsLater();
    void FlushDestroys();
    void CarryOutLoad();
    void UnloadScene(Scene& s);
    void SortRegistryIfNeeded();
    template <class F>
    void GuardSystem(F&& f);
    bool BuildScene(int buildIndex, std::shared_ptr<Scene>& out);

    std::vector<BuildEntry> buildList_;
    std::vector<std::shared_ptr<Scene>> scenes_;
    std::shared_ptr<Scene> persistent_;
    std::weak_ptr<Scene> active_;
    int pendingLoad_ = -1;
    std::vector<SceneLoadRecord> sceneLoads_;
    Event<Scene&> sceneUnloaded_;

    std::vector<Registered> registry_;
    std::vector<Registered> registryAdds_;
    bool registryDirty_ = false;
    std::uint64_t registrySeq_ = 0;
    std::vector<std::shared_ptr<RoutineSlot>> routineScratch_; // kept across frames

    std::vector<PendingTask> tasks_;
    std::uint64_t taskSeq_ = 0;
    std::vector<PendingDestroy> destroys_;
    std::vector<PendingDestroy> destroyScratch_;
    double fixedAccumulator_ = 0;

    std::vector<SystemSlot> systems_;
    Runner* previous_ = nullptr;
    bool designMode_ = false;
    bool playing_ = true;
};

/// Static access to the running engine's clock.
class Time {
public:
    static float frameStep();
    static float realFrameStep();
    static float fixedStep();
    static void SetFixedStep(float dt);
    /// The fixed steps the next frame runs before its frame hooks, if it lasts as long as this
    /// one did (Runner::FixedStepsAhead of this frame's scaled time).
    static int StepsInNextFrame();
    static float timeScale();
    static void SetTimeScale(float s);
    static float time();
    static float realTime();
    static std::uint64_t frameCount();
};

} // namespace sc
