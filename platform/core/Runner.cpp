/*
 * Keeps the engine's clocks, scenes, behaviours and deferred work, and moves them all on by one
 * frame per Step. The passes over behaviours walk registry_ by index: Unregister only nulls an
 * entry and Register only fills a side list, and SortRegistryIfNeeded folds both in before a pass
 * begins, so a hook may make or destroy behaviours while a pass runs. Tasks, destructions and
 * scene loads are queued by the request methods and carried out at set points of a later or the
 * same frame. What a hook throws ends in ReportHookError and does not stop the pass.
 */
#include "platform/core/Runner.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/core/Task.hpp"

#include <algorithm>
#include <limits>

namespace sc {

namespace {
// Top of the chain of living runners; each one holds the next older in previous_.
Runner* g_current = nullptr;
} // namespace

template <class F>
void Runner::GuardSystem(F&& f) {
    // A failing module must not take the frame down with it.
    try {
        f();
    } catch (const std::exception& e) {
        log.Add(time.frameCount, std::string("Error in engine module: ") + e.what(), true);
    }
}

// The new runner becomes the current one before it makes its scenes, so code that asks for
// Current() from here on reaches this one. Build index -1 marks a scene that comes from no build
// list entry.
Runner::Runner(std::uint64_t seed) : random(seed), previous_(g_current) {
    g_current = this;
    // Kept out of scenes_, so LoadSceneNow, which unloads all that scenes_ holds, leaves it open.
    persistent_ = std::make_shared<Scene>("KeepAcrossLoads", -1);
    persistent_->SetRunner(this);
    persistent_->Activate();
    // Until a build scene loads, objects made by code go into an untitled scene.
    auto untitled = std::make_shared<Scene>("Untitled", -1);
    untitled->SetRunner(this);
    untitled->Activate();
    scenes_.push_back(untitled);
    active_ = untitled;
}

// The order matters: scenes unload first, newest to oldest, while the systems, the task list and
// g_current are still there for destruction hooks to use. Systems go only after the scenes have
// been released.
Runner::~Runner() {
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
        (*it)->Unload();
    persistent_->Unload();
    // Tasks still waiting are dropped; their frames release what they held.
    auto pending = std::move(tasks_);
    tasks_.clear();
    for (auto& t : pending)
        t.h.destroy();
    // A scene someone still holds outlives the runner that made it: it belongs to none now.
    for (auto& s : scenes_)
        s->SetRunner(nullptr);
    persistent_->SetRunner(nullptr);
    scenes_.clear();
    persistent_.reset();
    systems_.clear();
    // The runners made and not yet gone form a chain from the running one down through the ones
    // made before it. One that goes out of turn (made before the running one) leaves it, and the
    // running one runs on.
    if (g_current == this) {
        g_current = previous_;
    } else {
        // With A made first, then B, then C, destroying B finds C, whose previous_ is B, and links
        // it to A. When C goes later, A becomes the current one instead of a dangling B.
        for (Runner* r = g_current; r; r = r->previous_)
            if (r->previous_ == this) {
                r->previous_ = previous_;
                break;
            }
    }
}

Runner& Runner::Current() {
    if (!g_current) throw std::logic_error("no engine is running (create a Runner first)");
    return *g_current;
}

Runner* Runner::CurrentOrNull() {
    return g_current;
}

// Falls back in three steps: the chosen scene, the oldest open one, a new untitled one. The lock
// alone is not enough, since a scene that someone still holds can be alive and already unloaded.
Scene& Runner::activeScene() {
    if (auto s = active_.lock(); s && s->isLoaded()) return *s;
    if (!scenes_.empty()) {
        active_ = scenes_.front();
        return *scenes_.front();
    }
    // Every scene was unloaded by hand: open an untitled one so there is always one.
    auto untitled = std::make_shared<Scene>("Untitled", -1);
    untitled->SetRunner(this);
    untitled->Activate();
    scenes_.push_back(untitled);
    active_ = untitled;
    return *untitled;
}

Scene& Runner::persistentScene() {
    return *persistent_;
}

void Runner::SetBuildList(std::vector<BuildEntry> list) {
    buildList_ = std::move(list);
}

// Only notes the index; CarryOutLoad acts on it at the end of Step. A bad index is logged and
// leaves an earlier valid request of the frame in place.
void Runner::RequestLoad(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        DevLog::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list (" +
                      std::to_string(buildList_.size()) + " scenes)");
        return;
    }
    pendingLoad_ = buildIndex; // the last request of a frame wins
}

// Opens the scene beside the others and does not make it the active one. scenes_ owns it, so the
// next scene load unloads it with the rest.
Scene& Runner::CreateRuntimeScene(std::string name, SceneOptions params) {
    auto s = std::make_shared<Scene>(std::move(name), -1, params);
    s->SetRunner(this);
    s->Activate();
    scenes_.push_back(s);
    return *s;
}

// Runs the builder on a scene that is neither activated nor listed in scenes_ yet, and sets `out`
// only on success. The index must already be checked, as LoadSceneNow does.
bool Runner::BuildScene(int buildIndex, std::shared_ptr<Scene>& out) {
    const BuildEntry& entry = buildList_[static_cast<std::size_t>(buildIndex)];
    auto scene = std::make_shared<Scene>(entry.name, buildIndex);
    scene->SetRunner(this);
    try {
        if (entry.build) entry.build(*scene);
    } catch (const std::exception& e) {
        DevLog::Error("Scene '" + entry.name + "' could not be loaded: " + e.what());
        scene->Unload();
        return false;
    }
    out = std::move(scene);
    return true;
}

// Systems hear of the unload while the objects still exist; subscribers of sceneUnloaded_ hear of
// it once they are gone.
void Runner::UnloadScene(Scene& s) {
    for (auto& sys : systems_)
        sys.sys->OnSceneUnloading(s);
    s.Unload();
    sceneUnloaded_.RaiseEach(
        [] { DevLog::Error("Scene-unloaded handler failed: " + CurrentExceptionText()); }, s);
}

// The new scene is built before the old ones are touched, so a failed build returns false and the
// game stays where it was.
bool Runner::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        DevLog::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    std::shared_ptr<Scene> fresh;
    if (!BuildScene(buildIndex, fresh)) return false;
    // Taken out of scenes_ first, so a destruction hook that opens a scene does not change the
    // vector this loop walks.
    auto old = std::move(scenes_);
    scenes_.clear();
    for (auto& s : old)
        UnloadScene(*s);
    old.clear();
    scenes_.push_back(fresh);
    active_ = fresh;
    sceneLoads_.push_back({time.frameCount, fresh->name(), buildIndex});
    // Activation comes last: hooks it runs already find the scene open, active and recorded in
    // sceneLoads_.
    fresh->Activate();
    return true;
}

void Runner::CarryOutLoad() {
    if (pendingLoad_ < 0) return;
    int index = pendingLoad_;
    // Cleared before the load, not after, so a request made by a hook during the load is kept for
    // the next frame.
    pendingLoad_ = -1;
    LoadSceneNow(index);
}

// --- Registry ----------------------------------------------------------------------------

void Runner::Register(Behaviour& b) {
    // Not added to registry_ directly, since a pass may be walking it. The execution order is read
    // once here; a later change of the type's order does not move the entry.
    registryAdds_.push_back({&b, registrySeq_++, b.Type().executionOrder});
}

// The entry keeps its place until the next sort. Passes depend on this: after a hook they compare
// registry_[i].b with the pointer they had, to learn whether the behaviour is gone.
void Runner::Unregister(Behaviour& b) {
    for (auto& r : registry_)
        if (r.b == &b) {
            r.b = nullptr;
            registryDirty_ = true;
        }
    for (auto& r : registryAdds_)
        if (r.b == &b) r.b = nullptr;
}

// Call it only between passes, as it shifts the indices they use. Entries of equal order run in
// creation order: (order 0, seq 5), (order -10, seq 7), (order 0, seq 2) become seq 7, 2, 5.
void Runner::SortRegistryIfNeeded() {
    if (registryDirty_) {
        registry_.erase(std::remove_if(registry_.begin(), registry_.end(), [](auto& r) { return !r.b; }),
                        registry_.end());
        registryDirty_ = false;
    }
    if (registryAdds_.empty()) return;
    for (auto& r : registryAdds_)
        if (r.b) registry_.push_back(r);
    registryAdds_.clear();
    std::stable_sort(registry_.begin(), registry_.end(), [](const Registered& a, const Registered& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
}

Behaviour* Runner::FindFirst(const std::function<bool(Behaviour&)>& match) const {
    // Creation order, not execution order: "the first" means the first made.
    const Registered* best = nullptr;
    // The predicate is asked last, so it sees only behaviours that are not destroyed and whose
    // object is active. Both lists are searched, because one registered since the last sort is
    // still in registryAdds_.
    auto consider = [&](const Registered& r) {
        if (!r.b || r.b->IsDestroyed()) return;
        SceneObject* g = r.b->OwnerOrNull();
        if (!g || !g->activeInTree() || !match(*r.b)) return;
        if (!best || r.seq < best->seq) best = &r;
    };
    for (auto& r : registry_)
        consider(r);
    for (auto& r : registryAdds_)
        consider(r);
    return best ? best->b : nullptr;
}

// An exception_ptr can be read only by rethrowing it. A null component logs "?" for type and
// place, and one without an owner logs "(destroyed object)".
void Runner::ReportHookError(const Component* c, const char* hook, const std::exception_ptr& e) {
    std::string what;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        what = ex.what();
    } catch (...) {
        what = "unknown exception";
    }
    std::string where = "?";
    std::string type = "?";
    if (c) {
        type = c->Type().name;
        SceneObject* g = c->OwnerOrNull();
        where = g ? g->Path() : "(destroyed object)";
    }
    log.Add(time.frameCount, "Error in " + type + "." + hook + " on '" + where + "': " + what, true);
}

// --- Frame loop --------------------------------------------------------------------------

void Runner::ScheduleTask(coro::coroutine_handle<> h, double ms) {
    // Wakes on the real clock, so a time scale of 0 does not hold tasks back. A wait of 1500 ms
    // asked for at real time 10 is due at 11.5.
    tasks_.push_back({time.realTime + ms / 1000.0, taskSeq_++, h});
}

void Runner::DestroyLater(Object& o, float delaySeconds) {
    // Without a positive delay the time is minus infinity, so the next flush takes it whatever the
    // clock says. A positive delay counts in game time. The weak pointer lets an object that goes
    // earlier simply drop out.
    double at = delaySeconds > 0 ? time.time + delaySeconds : -std::numeric_limits<double>::infinity();
    destroys_.push_back({o.weak_from_this(), at});
}

void Runner::ResumeTasks() {
    if (tasks_.empty()) return;
    // Collect what is due first: a resumed task may queue new ones.
    std::vector<PendingTask> due;
    // The small margin catches a clock that, as a sum of many frame times, lands a rounding error
    // short of wakeAt.
    auto now = time.realTime + 1e-9;
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->wakeAt <= now) {
            due.push_back(*it);
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    // Tasks resume in the order of their wake times, and in the order they were scheduled when
    // those are equal. One that schedules itself again with no delay waits for the next frame, as
    // `due` is already complete.
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.wakeAt != b.wakeAt ? a.wakeAt < b.wakeAt : a.seq < b.seq; });
    for (auto& t : due)
        t.h.resume();
}

// Calls `fn` on each started, live behaviour. The pointer is read anew at each index because an
// earlier hook may have nulled it; behaviours made during the pass wait in registryAdds_ and are
// not visited.
void Runner::ForEachBehaviour(const char* hook, void (*fn)(Behaviour&)) {
    SortRegistryIfNeeded();
    const std::size_t n = registry_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = registry_[i].b;
        if (!b || !b->started_ || !b->IsLive()) continue;
        try {
            fn(*b);
        } catch (...) {
            ReportHookError(b, hook, std::current_exception());
        }
    }
}

// Repeats so that a behaviour made by a Start hook gets its own Start in the same call: A starts
// in pass one, B made by A in pass two. Four passes bound a chain that keeps making more; the rest
// wait for the next call.
void Runner::RunStarts() {
    for (int pass = 0; pass < 4; ++pass) {
        SortRegistryIfNeeded();
        bool any = false;
        const std::size_t n = registry_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = registry_[i].b;
            if (!b || b->started_ || !b->IsLive()) continue;
            // Set before the call, so a Start that throws is logged once and not tried again.
            b->started_ = true;
            any = true;
            try {
                b->Start();
            } catch (...) {
                ReportHookError(b, "Start", std::current_exception());
            }
        }
        if (!any || registryAdds_.empty()) break;
    }
}

namespace {

// Whether the accumulator holds one more fixed step: the frame loop and its look ahead agree.
bool HoldsStep(double accumulator, double step, int steps, int maxSteps) {
    // The margin lets an accumulator that is a rounding error short of a full step still count as
    // one.
    return accumulator + 1e-9 >= step && steps < maxSteps;
}

} // namespace

// Plays the loop of FixedSteps on a copy of the accumulator, so nothing changes. With a step of
// 0.02, 0.01 left over and a frame of 0.05, the sum 0.06 gives 3. A step of zero or less gives
// none, as in FixedSteps.
int Runner::FixedStepsAhead(float scaledFrameStep) const {
    const double step = time.fixedStep;
    if (step <= 0) return 0;
    double accumulator = fixedAccumulator_ + static_cast<double>(scaledFrameStep);
    int steps = 0;
    while (HoldsStep(accumulator, step, steps, time.maxFixedStepsPerFrame)) {
        accumulator -= step;
        ++steps;
    }
    return steps;
}

void Runner::FixedSteps() {
    fixedAccumulator_ += static_cast<double>(time.frameStep);
    const double step = time.fixedStep;
    if (step <= 0) return;
    int steps = 0;
    // Kept because hooks inside the loop must read the fixed step as their frame step; the frame's
    // own value is put back at the end for Update.
    const float frameDelta = time.frameStep;
    while (HoldsStep(fixedAccumulator_, step, steps, time.maxFixedStepsPerFrame)) {
        time.inFixedStep = true;
        time.frameStep = time.fixedStep;
        // A scene with a private physics world steps only on request, and its physics-step
        // hooks run with those steps, not here.
        ForEachBehaviour("OnPhysicsStep", [](Behaviour& b) {
            const Scene* s = b.sceneObject().scene();
            if (!s || s->privatePhysics() == PrivatePhysics::None) b.OnPhysicsStep();
        });
        for (std::size_t i = 0; i < systems_.size(); ++i)
            systems_[i].sys->OnFixedStep(time.fixedStep);
        time.fixedTime += step;
        fixedAccumulator_ -= step;
        ++steps;
        // Behaviours made during this step get their Start now, so they can take part in the next
        // fixed step of the same frame.
        RunStarts();
    }
    // Drops the backlog once the cap is reached. A first frame of 0.5 s with a step of 0.02 and a
    // cap of 8 runs 0.16 s of steps and discards the other 0.34 s, so one long frame does not
    // burden the following ones.
    if (steps == time.maxFixedStepsPerFrame && fixedAccumulator_ > step) fixedAccumulator_ = 0;
    time.inFixedStep = false;
    time.frameStep = frameDelta;
}

void Runner::RunRoutines() {
    SortRegistryIfNeeded();
    const std::size_t n = registry_.size();
    auto& slots = routineScratch_;
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = registry_[i].b;
        if (!b || b->routines_.empty() || !b->IsLive()) continue;
        // The copy also shares ownership, so a routine stopped or orphaned by its own step stays
        // alive until slots.clear(). Routines started meanwhile are only in the behaviour's own
        // list and are looked at from the next frame on.
        slots = b->routines_.slots; // a step may start or stop routines of this behaviour
        for (auto& s : slots) {
            if (s->stopped || !s->routine.Ready(time.frameCount, time.time)) continue;
            try {
                s->routine.Resume();
            } catch (...) {
                s->stopped = true;
                ReportHookError(b, "routine", std::current_exception());
            }
            if (registry_[i].b != b) break; // destroyed by its own routine
        }
        slots.clear();
        // A nulled entry means the behaviour is gone, so `b` must not be touched again.
        if (registry_[i].b != b) continue;
        auto& v = b->routines_.slots;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& s) { return s->stopped || s->routine.Done(); }),
                v.end());
    }
}

// Calls of an inactive object are passed over here and stay in its queue.
void Runner::RunCallsLater() {
    SortRegistryIfNeeded();
    const std::size_t n = registry_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = registry_[i].b;
        if (!b || b->invokes_.empty()) continue;
        SceneObject* g = b->OwnerOrNull();
        if (!g || !g->activeInTree()) continue;
        for (std::size_t k = 0; k < b->invokes_.size();) {
            if (b->invokes_[k].at > time.time + 1e-6) {
                ++k;
                continue;
            }
            // The name is taken and the entry erased before the call, since the operation may
            // change invokes_ or destroy the behaviour. `k` stays put because the next entry has
            // moved into its place.
            std::string method = std::move(b->invokes_[k].method);
            b->invokes_.erase(b->invokes_.begin() + static_cast<long>(k));
            try {
                if (!CallByName(*b, method, {}))
                    DevLog::Error("CallLater: " + b->Type().name + " has no operation '" + method + "'");
            } catch (...) {
                ReportHookError(b, method.c_str(), std::current_exception());
            }
            if (registry_[i].b != b) break;
        }
    }
}

void Runner::FlushDestroys() {
    // Destruction hooks may ask for more deferred destruction (an original taking its mirror
    // with it); those go in the same flush, not a frame late. Bounded against hooks that
    // keep asking.
    for (int pass = 0; pass < 8 && !destroys_.empty(); ++pass) {
        // Due entries move to the scratch list first, since DestroyNow can lead back into
        // DestroyLater and grow destroys_ during the walk.
        destroyScratch_.clear();
        for (auto it = destroys_.begin(); it != destroys_.end();) {
            if (it->at <= time.time + 1e-6) {
                destroyScratch_.push_back(std::move(*it));
                it = destroys_.erase(it);
            } else {
                ++it;
            }
        }
        if (destroyScratch_.empty()) break;
        for (auto& d : destroyScratch_)
            if (auto o = d.target.lock()) DestroyNow(o.get());
    }
    destroyScratch_.clear();
}

// With dt 0.5 and a time scale of 0.5, real time gains 0.5 and game time 0.25. At scale 0 frames
// and real time still count on, so NextFrame waits and tasks go on while WaitSeconds stands still.
void Runner::AdvanceClock(float dt) {
    time.frameCount++;
    time.realFrameStep = dt;
    time.realTime += dt;
    time.frameStep = dt * time.timeScale;
    time.time += time.frameStep;
}

// Tasks, delayed calls and a requested scene load are not handled here and stay queued.
void Runner::StepDesign(float dt) {
    AdvanceClock(dt);
    RunRoutines();
    FlushDestroys();
}

void Runner::Step(float dt) {
    if (designMode_) {
        StepDesign(dt);
        return;
    }
    AdvanceClock(dt);
    auto& lines = log.debugLines;
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [&](auto& l) { return l.until < time.time - 1e-9; }),
        lines.end());

    input.BeginFrame();
    // By index with the size read each time: a call may make a new system through System<T>(),
    // which can reallocate systems_.
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i].sys->AfterInput();
    ResumeTasks();
    RunStarts();
    FixedSteps();
    // Picks up what is still unstarted after the fixed steps, since Update skips behaviours
    // without their Start.
    RunStarts();
    ForEachBehaviour("Update", [](Behaviour& b) { b.Update(); });
    RunRoutines();
    RunCallsLater();
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i].sys->OnUpdate(time.frameStep);
    ForEachBehaviour("AfterUpdate", [](Behaviour& b) { b.AfterUpdate(); });
    if (render) render();
    FlushDestroys();
    // Last, when no pass is running over the behaviours that the load destroys.
    CarryOutLoad();
}

void Runner::Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        Step(dt);
}

// --- Task hooks --------------------------------------------------------------------------

void detail::ScheduleTask(coro::coroutine_handle<> h, double ms) {
    Runner::Current().ScheduleTask(h, ms);
}

void detail::ReportTaskError() {
    DevLog::Error("Error in delayed task: " + CurrentExceptionText());
}

// Gives null when no shared pointer owns the object any more.
std::shared_ptr<Object> detail::KeepAlive(const Object& o) {
    return const_cast<Object&>(o).weak_from_this().lock();
}

// --- Time facade -------------------------------------------------------------------------

float Time::frameStep() {
    return Runner::Current().time.frameStep;
}
float Time::realFrameStep() {
    return Runner::Current().time.realFrameStep;
}
float Time::fixedStep() {
    return Runner::Current().time.fixedStep;
}
void Time::SetFixedStep(float dt) {
    Runner::Current().time.fixedStep = dt;
}
int Time::StepsInNextFrame() {
    const Runner& r = Runner::Current();
    // The frame's scaled time from its real time: inside a fixed step frameStep holds the step.
    return r.FixedStepsAhead(r.time.realFrameStep * r.time.timeScale);
}
float Time::timeScale() {
    return Runner::Current().time.timeScale;
}
void Time::SetTimeScale(float s) {
    // A negative scale becomes 0, so a caller can stop game time but not turn it back.
    Runner::Current().time.timeScale = s < 0 ? 0 : s;
}
float Time::time() {
    // The clock itself is a double. From 131072 seconds on, neighbouring floats lie about 0.016 s
    // apart, so long runs should compare times on the double.
    return static_cast<float>(Runner::Current().time.time);
}
float Time::realTime() {
    return static_cast<float>(Runner::Current().time.realTime);
}
std::uint64_t Time::frameCount() {
    return Runner::Current().time.frameCount;
}

} // namespace sc
