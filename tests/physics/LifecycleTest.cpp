// Every step of a component's life and of its body's, walked as a table: what the step is, which
// hooks ran (in order), and where the behaviour, the collider and the body stand after it. And
// the misuse of stepping a component by hand, caught in builds that check it.
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "tests/support/Checks.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sc {

// Writes each hook it runs into the rig's log, and runs what a row asks of it there.
class LifeRecorder : public Behaviour {
    SC_COMPONENT(LifeRecorder, Behaviour)
public:
    // Registers no fields: the log pointer and the callbacks are wired by hand in the rig and in
    // the rows.
    static void Reflect(TypeBuilder<LifeRecorder>&) {}
    // Borrowed from the rig, which has to outlive the recorder's last hook. While it is null,
    // hooks run but leave no trace.
    std::vector<std::string>* log = nullptr;
    // Each one runs after its hook's name has been noted. A destruction started in here therefore
    // logs its own hooks behind the hook that caused it, which is the order the table expects.
    // Empty ones are skipped.
    std::function<void(LifeRecorder&)> inEnabled, inTrigger, inDestroyed;

    void Note(const char* hook) {
        if (log) log->push_back(hook);
    }
    void OnCreate() override { Note("OnCreate"); }
    void OnEnabled() override {
        Note("OnEnabled");
        if (inEnabled) inEnabled(*this);
    }
    void OnDisabled() override { Note("OnDisabled"); }
    void OnDestroyed() override {
        Note("OnDestroyed");
        if (inDestroyed) inDestroyed(*this);
    }
    void OnTriggerEntry(Collider&) override {
        Note("OnTriggerEntry");
        if (inTrigger) inTrigger(*this);
    }
};

namespace {

using test::kDt;
using S = ComponentState;
using P = BodyPresence;

// A parent holding a cube with a behaviour, a collider and a body, made inactive: a row's first
// step is the one it tests. The rig holds the components, so that their states can be read
// after they went.
struct Rig {
    std::vector<std::string> log; // first: the runner's unload at the end still writes to it
    // Built before the objects below it, as members are built in the order they are declared and
    // creating an object needs a runner. On the way out the held components are released before
    // the runner goes.
    Runner runner;
    SceneObject& parent = SceneObject::Create("Parent");
    SceneObject& cube = SceneObject::Create("Cube", &parent.transform());
    // Owning references to the same three components as the raw pointers below. They keep the
    // memory alive after a destroy, so a row can still ask a destroyed component for its state.
    std::shared_ptr<Object> recorderHeld, colliderHeld, bodyHeld;
    LifeRecorder* recorder = nullptr;
    BoxCollider* collider = nullptr;
    Body* body = nullptr;

    Rig() {
        // Inactive before anything is added, so adding the components runs no hook and the first
        // activation is left to the row under test.
        parent.SetActive(false);
        // The unit cube spans y 2.5 to 3.5 here. A trigger from TriggerBelow spans 0.5 to 1.5, so
        // the cube falls one unit before the two meet.
        cube.transform().SetPosition({0, 3, 0});
        recorder = &cube.Add<LifeRecorder>();
        // Has to be set before the first activation, or OnCreate and OnEnabled would go
        // unrecorded.
        recorder->log = &log;
        collider = &cube.Add<BoxCollider>();
        body = &cube.Add<Body>();
        recorderHeld = recorder->shared_from_this();
        colliderHeld = collider->shared_from_this();
        bodyHeld = body->shared_from_this();
    }
    // Brings the rig to life and drops the hooks of that activation, so a row that starts here
    // lists just what follows. Rows that test the activation itself call SetActive instead, as
    // clearing would wipe the hooks they expect.
    void Wake() {
        parent.SetActive(true);
        log.clear();
    }
    /// A trigger in the cube's way below it.
    void TriggerBelow() {
        // It gets no Body, so it stays in place while the cube falls into it.
        SceneObject& t = SceneObject::Create("Trigger");
        t.transform().SetPosition({0, 1, 0});
        t.Add<BoxCollider>().SetTrigger(true);
    }
};

// One row: an action on a fresh rig, then the exact hook log and the three states expected one
// frame after it.
struct Step {
    const char* what;
    std::function<void(Rig&)> act;
    // Compared in full and in order. It holds the recorder's hooks alone; the collider and the
    // body show up through their states.
    std::vector<std::string> hooks;
    S behaviour, collider;
    P body;
};

TEST(Lifecycle, EveryStepRunsItsHooksAndLeavesTheComponentsAndTheBodyWhereItSays) {
    const Step steps[] = {
        {"create (first activation)",
         [](Rig& r) { r.parent.SetActive(true); },
         {"OnCreate", "OnEnabled"},
         S::Live,
         S::Live,
         P::InWorld},
        {"create while disabled",
         [](Rig& r) {
             // Switched off before the first activation, the behaviour is created but not enabled.
             // It ends as Created; Dormant is what the rows below expect of one that was live and
             // then stopped.
             r.recorder->SetEnabled(false);
             r.parent.SetActive(true);
         },
         {"OnCreate"},
         S::Created,
         S::Live,
         P::InWorld},
        {"enable after creation while disabled",
         [](Rig& r) {
             r.recorder->SetEnabled(false);
             r.parent.SetActive(true);
             // The late enable adds OnEnabled alone; OnCreate has already run and is not repeated.
             r.recorder->SetEnabled(true);
         },
         {"OnCreate", "OnEnabled"},
         S::Live,
         S::Live,
         P::InWorld},
        {"disable",
         [](Rig& r) {
             r.Wake();
             // Stops one component, not the object: the collider stays Live and the body stays in
             // the world.
             r.recorder->SetEnabled(false);
         },
         {"OnDisabled"},
         S::Dormant,
         S::Live,
         P::InWorld},
        {"disable and enable",
         [](Rig& r) {
             r.Wake();
             r.recorder->SetEnabled(false);
             r.recorder->SetEnabled(true);
         },
         {"OnDisabled", "OnEnabled"},
         S::Live,
         S::Live,
         P::InWorld},
        {"disable the body: the collider stands on a body of its own",
         [](Rig& r) {
             r.Wake();
             // Disabling the Body component gives None, where deactivating its object gives
             // Suspended. The recorder hears nothing of either body state.
             r.body->SetEnabled(false);
         },
         {},
         S::Live,
         S::Live,
         P::None},
        {"deactivate the parent",
         [](Rig& r) {
             r.Wake();
             // The cube itself is not touched. It goes inactive through its parent, and all three
             // components follow.
             r.parent.SetActive(false);
         },
         {"OnDisabled"},
         S::Dormant,
         S::Dormant,
         P::Suspended},
        {"deactivate the parent and activate it again",
         [](Rig& r) {
             r.Wake();
             r.parent.SetActive(false);
             r.parent.SetActive(true);
         },
         {"OnDisabled", "OnEnabled"},
         S::Live,
         S::Live,
         P::InWorld},
        {"move to another scene",
         [](Rig& r) {
             r.Wake();
             // Moving a live object runs no hooks: to the behaviour it is neither a disable nor an
             // enable.
             Scenes::MoveObject(r.parent, Scenes::Create("Other", SceneOptions{}));
         },
         {},
         S::Live,
         S::Live,
         P::InWorld},
        {"move to another scene while inactive, then activate",
         [](Rig& r) {
             r.Wake();
             r.parent.SetActive(false);
             // Moved while the body is suspended, so the activation below has to bring it up in
             // the new scene's world.
             Scenes::MoveObject(r.parent, Scenes::Create("Other", SceneOptions{}));
             r.parent.SetActive(true);
         },
         {"OnDisabled", "OnEnabled"},
         S::Live,
         S::Live,
         P::InWorld},
        {"destroy at the end of the frame",
         [](Rig& r) {
             r.Wake();
             // Destroy waits for the end of the frame, so the row needs the Step below to see it
             // happen; DestroyNow in other rows acts at once.
             Destroy(&r.parent);
             r.runner.Step(kDt);
         },
         {"OnDisabled", "OnDestroyed"},
         S::Destroyed,
         S::Destroyed,
         P::None},
        {"destroy before ever being active",
         [](Rig& r) { DestroyNow(&r.parent); },
         {},
         S::Destroyed,
         S::Destroyed,
         P::None},
        {"destroy the object during its own enable hook",
         [](Rig& r) {
             // Set before the activation, since the hook runs inside SetActive. The object goes
             // while its own OnEnabled is still on the stack, and OnDisabled must still come
             // before OnDestroyed.
             r.recorder->inEnabled = [](LifeRecorder& self) { DestroyNow(&self.sceneObject()); };
             r.parent.SetActive(true);
         },
         {"OnCreate", "OnEnabled", "OnDisabled", "OnDestroyed"},
         S::Destroyed,
         S::Destroyed,
         P::None},
        {"destroy the behaviour again during its destruction hook",
         [](Rig& r) {
             // A nested destroy of a component already being destroyed must do nothing: the row
             // expects a single OnDestroyed. Only the behaviour goes, so the collider and the body
             // live on.
             r.recorder->inDestroyed = [](LifeRecorder& self) { DestroyNow(&self); };
             r.Wake();
             DestroyNow(r.recorder);
         },
         {"OnDisabled", "OnDestroyed"},
         S::Destroyed,
         S::Live,
         P::InWorld},
        {"destroy the body during the behaviour's enable hook",
         [](Rig& r) {
             // Takes the body away while the activation is still under way. The collider must end
             // up Live, standing on a body of its own.
             r.recorder->inEnabled = [](LifeRecorder& self) { DestroyNow(self.Get<Body>()); };
             r.parent.SetActive(true);
         },
         {"OnCreate", "OnEnabled"},
         S::Live,
         S::Live,
         P::None},
        {"destroy the object during a trigger callback",
         [](Rig& r) {
             r.recorder->inTrigger = [](LifeRecorder& self) { DestroyNow(&self.sceneObject()); };
             // Placed before Wake, so the trigger is there when the cube starts to fall and its
             // own set-up adds nothing to the log.
             r.TriggerBelow();
             r.Wake();
             r.runner.Run(60, kDt);
         },
         {"OnTriggerEntry", "OnDisabled", "OnDestroyed"},
         S::Destroyed,
         S::Destroyed,
         P::None},
        {"deactivate the parent during a trigger callback",
         [](Rig& r) {
             // Unlike the destroy above, this leaves the components Dormant and the body
             // Suspended, although the change comes from inside a physics callback.
             r.recorder->inTrigger = [](LifeRecorder& self) {
                 self.sceneObject().parentObject()->SetActive(false);
             };
             r.TriggerBelow();
             r.Wake();
             r.runner.Run(60, kDt);
         },
         {"OnTriggerEntry", "OnDisabled"},
         S::Dormant,
         S::Dormant,
         P::Suspended},
    };
    // The last check ties the collider to a body. With the body disabled the collider is Live, so
    // it has one; with the parent inactive it is Dormant but the body is Suspended, so it keeps
    // one; after a destroy neither holds and it has none.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A new runner and new objects for each row, so nothing carries over from the row before.
        Rig r;
        step.act(r);
        r.runner.Step(kDt); // the world steps on from there
        EXPECT_EQ(r.log, step.hooks);
        // Compared by name, so a failing row prints the state as a word.
        EXPECT_EQ(NameOf(r.recorder->state()), std::string(NameOf(step.behaviour)));
        EXPECT_EQ(NameOf(r.collider->state()), std::string(NameOf(step.collider)));
        EXPECT_EQ(NameOf(r.body->presence()), std::string(NameOf(step.body)));
        // A collider that takes part has a body (its Body's, or one of its own); one whose
        // object went inactive keeps its place on the suspended body; a destroyed one has none.
        EXPECT_EQ(r.collider->body() != nullptr, step.collider == S::Live || step.body == P::Suspended);
    }
}

TEST(Lifecycle, AComponentSteppedByHandOrAnEngineSeamCalledFromGameCodeIsCaught) {
    // Without the checks compiled in, the calls below would produce no message to look at.
    SC_SKIP_WITHOUT_CHECKS();
    Rig r;
    // The components are live on an active object, so each call below breaks the rule it names.
    r.Wake();
    // CheckMessageOf hands back the text of the check that failed; the test looks for a part of it
    // that names the component's type and the function.
    EXPECT_NE(
        test::CheckMessageOf([&] { r.body->OnEnabledInternal(); }).find("Body.OnEnabledInternal is the"),
        std::string::npos);
    EXPECT_NE(test::CheckMessageOf([&] {
                  r.collider->OnDisabledInternal();
              }).find("BoxCollider.OnDisabledInternal is the object model's"),
              std::string::npos);
    EXPECT_NE(test::CheckMessageOf([&] {
                  r.recorder->OnDestroyedInternal();
              }).find("LifeRecorder.OnDestroyedInternal is the"),
              std::string::npos);
    // A different rule from the three above: this function may not stop a component that is still
    // enabled on an active object. Its message names the object as well.
    EXPECT_NE(test::CheckMessageOf([&] {
                  DeactivateComponentHooks(*r.recorder);
              }).find("LifeRecorder on 'Cube' stopped while enabled on an active object"),
              std::string::npos);
    EXPECT_EQ(NameOf(r.recorder->state()), std::string("Live")) << "nothing moved";
}

} // namespace
} // namespace sc
