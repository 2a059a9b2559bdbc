/*
 * Runs small scenes through a Runner and checks when behaviour hooks fire, when objects die, how
 * references behave when their target is missing or copied, and how transforms combine. Most tests
 * create objects, step the runner by hand and compare the journal that Recorder behaviours write,
 * or the lines in the runner's log. The journal is reached through a static call and outlives a
 * single test, so it is cleared before each fixture test and again wherever a later check should
 * see only new entries.
 */
#include "TestBehaviours.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

using test::CountOf;
using test::Recorder;

struct Anchor {
    Ref<Transform> mount;
    void Fields(FieldVisitor& v) { SC_FIELD(v, mount); }
};

/// Uses one of its references every frame: a plain one, a list element, a record's field in
/// a list, or a run-time one. Their names come from the reflection alone.
class Faulty : public Behaviour {
    SC_COMPONENT(Faulty, Behaviour)
public:
    static void Reflect(TypeBuilder<Faulty>& t) {
        t.Field("_pivotPlayer", &Faulty::_pivotPlayer)
            .Field("waypoints", &Faulty::waypoints)
            .Field("anchors", &Faulty::anchors)
            .Runtime("_found", &Faulty::_found);
    }
    // Index into the table in Update, so it must stay within 0 to 3.
    int use = 0;
    Ref<Transform> _pivotPlayer;
    // The number in braces is a size: two empty references, so that Update can take element 1.
    std::vector<Ref<Transform>> waypoints{2};
    std::vector<Anchor> anchors{1};
    Ref<Transform> _found;
    void Update() override {
        // Takes element 1 and element 0 of the lists on every call, whichever entry is used, so
        // neither list may be shorter than it starts out.
        Ref<Transform>* const refs[] = {&_pivotPlayer, &waypoints[1], &anchors[0].mount, &_found};
        (*refs[use])->SetLocalScale({1, 1, 1});
    }
};

class ObjectModel : public testing::Test {
protected:
    void SetUp() override { Recorder::Journal().clear(); }
    std::vector<std::string>& journal() { return Recorder::Journal(); }
    Runner runner;
};

TEST_F(ObjectModel, HookOrderAndOnceOnlyHooks) {
    auto& go = SceneObject::Create("a");
    auto& r = go.Add<Recorder>();
    r.label = "a";
    // Adding to an active object runs OnCreate and OnEnabled at once; the label was set later.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r.OnCreate", "r.OnEnabled"}));
    journal().clear();
    // Equal to the frame time passed to Step, so that one frame holds exactly one physics step.
    runner.time.fixedStep = 0.02f;
    runner.Step(0.02f);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"a.Start", "a.OnPhysicsStep", "a.Update", "a.AfterUpdate"}));
    journal().clear();
    go.SetActive(false);
    go.SetActive(true);
    runner.Step(0.02f);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.OnDisabled", "a.OnEnabled", "a.OnPhysicsStep",
                                                   "a.Update", "a.AfterUpdate"}));
    // The journal was last cleared before the object was switched off and on, so zero here means
    // that reactivation repeats neither hook.
    EXPECT_EQ(CountOf("a.OnCreate"), 0);
    EXPECT_EQ(CountOf("a.Start"), 0);
}

TEST_F(ObjectModel, DisabledBehaviourIsCreatedButGetsNoFrameHooksUntilEnabled) {
    auto& parent = SceneObject::Create("p");
    parent.SetActive(false);
    auto& child = SceneObject::Create("c", &parent.transform());
    auto& r = child.Add<Recorder>();
    EXPECT_TRUE(journal().empty()) << "an object under an inactive parent gets no hooks";
    // Disabled before its object first becomes active: OnCreate still runs on activation, but
    // OnEnabled and Start wait until the behaviour itself is enabled.
    r.SetEnabled(false);
    parent.SetActive(true);
    EXPECT_EQ(journal(), std::vector<std::string>{"r.OnCreate"});
    runner.Run(3, 0.02f);
    EXPECT_EQ(CountOf("r.Update"), 0);
    EXPECT_EQ(CountOf("r.Start"), 0);
    r.SetEnabled(true);
    runner.Step(0.02f);
    EXPECT_EQ(CountOf("r.OnEnabled"), 1);
    EXPECT_EQ(CountOf("r.Start"), 1);
    EXPECT_EQ(CountOf("r.Update"), 1);
}

TEST_F(ObjectModel, DeferredAgainstImmediateDestruction) {
    auto& a = SceneObject::Create("a");
    a.Add<Recorder>().label = "a";
    auto& b = SceneObject::Create("b");
    b.Add<Recorder>().label = "b";
    Ref<SceneObject> ra(&a), rb(&b);

    Destroy(&a);
    EXPECT_TRUE(ra) << "deferred destruction waits for the end of the frame";
    DestroyNow(&b);
    EXPECT_FALSE(rb);
    EXPECT_EQ(CountOf("b.OnDisabled"), 1);
    EXPECT_EQ(CountOf("b.OnDestroyed"), 1);

    // The deferred object gets this frame's Update and is gone when Step returns; the second Step
    // below must leave its count at 1.
    runner.Step(0.02f);
    EXPECT_FALSE(ra);
    EXPECT_EQ(CountOf("a.Update"), 1) << "still updated in the frame it was destroyed";
    EXPECT_EQ(CountOf("a.OnDestroyed"), 1);
    runner.Step(0.02f);
    EXPECT_EQ(CountOf("a.Update"), 1);
    EXPECT_EQ(runner.activeScene().rootCount(), 0);
}

TEST_F(ObjectModel, AbsentReferenceRaisesAnErrorNamingObjectBehaviourAndFieldAndTheFrameGoesOn) {
    struct Case {
        int use;
        bool destroyed; // set, then its target destroyed
        const char* message;
    };
    // A list element is reported under the list's name without an index, while a field of a record
    // in a list is reported under its own name, 'mount' rather than 'anchors'.
    const Case cases[] = {
        {0, false, "Error in Faulty.Update on 'Player': reference '_pivotPlayer' (Transform) is not set"},
        {1, false, "Error in Faulty.Update on 'Player': reference 'waypoints' (Transform) is not set"},
        {2, true,
         "Error in Faulty.Update on 'Player': reference 'mount' (Transform) points to an object that has "
         "been "
         "destroyed"},
        {3, false, "Error in Faulty.Update on 'Player': reference '_found' (Transform) is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        runner.log.lines.clear();
        journal().clear();
        auto& go = SceneObject::Create("Player");
        auto& faulty = go.Add<Faulty>();
        faulty.use = c.use;
        if (c.destroyed) {
            auto& target = SceneObject::Create("Target");
            // Set first and destroyed afterwards, so the error must say "destroyed" and not "is
            // not set".
            faulty.anchors[0].mount = &target.transform();
            DestroyNow(&target);
        }
        // Added after Faulty on the same object, so its Update shows that the error stops only the
        // failing behaviour's call, not the frame.
        go.Add<Recorder>().label = "after";
        runner.Step(0.02f);
        ASSERT_EQ(runner.log.lines.size(), 1u);
        EXPECT_TRUE(runner.log.lines[0].error);
        EXPECT_EQ(runner.log.lines[0].text, c.message);
        EXPECT_EQ(CountOf("after.Update"), 1);
        // Without this, the Faulty of this case would fail again in the next case's frame, and the
        // log would hold more than one line.
        DestroyNow(&go);
    }
}

TEST_F(ObjectModel, CopyRemapsInternalReferencesAndKeepsExternalOnes) {
    auto& outside = SceneObject::Create("outside");
    auto& root = SceneObject::Create("root");
    auto& inner = SceneObject::Create("inner", &root.transform());
    auto& r1 = root.Add<Recorder>();
    r1.other = &inner;
    r1.count = 7;
    auto& r2 = inner.Add<Recorder>();
    r2.other = &outside;

    SceneObject& copy = Spawn(root);
    auto* c1 = copy.Get<Recorder>();
    ASSERT_NE(c1, nullptr);
    ASSERT_EQ(copy.transform().childCount(), 1);
    SceneObject& copyInner = copy.transform().GetChild(0)->sceneObject();
    // The original pointed at its own child, so the copy must point at the copied child; the
    // reference to an object outside the copied tree, checked below, keeps its target.
    EXPECT_EQ(c1->other.Get(), &copyInner);
    EXPECT_EQ(c1->count, 7);
    EXPECT_EQ(copyInner.Get<Recorder>()->other.Get(), &outside);
    EXPECT_EQ(copy.name(), "root(Clone)");
}

TEST_F(ObjectModel, FindFirstActiveBehaviour) {
    auto& a = SceneObject::Create("a");
    a.Add<Recorder>().label = "first";
    auto& b = SceneObject::Create("b");
    b.Add<Recorder>().label = "second";
    // With both active, the behaviour on the object created first is found; deactivating that
    // object makes the search pass over it.
    EXPECT_EQ(runner.FindFirstActive<Recorder>()->label, "first");
    a.SetActive(false);
    EXPECT_EQ(runner.FindFirstActive<Recorder>()->label, "second");
}

TEST_F(ObjectModel, TransformHierarchy) {
    auto& p = SceneObject::Create("p");
    p.transform().SetPosition({10, 0, 0});
    p.transform().SetRotation(Quat::FromEuler(0, 90, 0));
    p.transform().SetLocalScale({2, 2, 2});
    auto& c = SceneObject::Create("c", &p.transform());
    c.transform().SetLocalPosition({0, 0, 1});
    // The local point (0, 0, 1) is scaled to (0, 0, 2), turned by 90 degrees about y to (2, 0, 0),
    // then moved by the parent's 10 to x = 12.
    Vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    // Re-parenting keeps the world placement.
    c.transform().SetParent(nullptr);
    EXPECT_NEAR(c.transform().position().x, 12, 1e-4);
    // With no parent left to supply the scale of 2, the child's own local scale has to take it
    // over.
    EXPECT_NEAR(c.transform().localScale().x, 2, 1e-4);
    // Keeps the world placement again, so world x = 12 turns back into local z = (12 - 10) / 2 =
    // 1.
    c.transform().SetParent(&p.transform(), true);
    EXPECT_NEAR(c.transform().localPosition().z, 1, 1e-4);
    EXPECT_EQ(c.transform().GetSiblingIndex(), 0);
    EXPECT_EQ(p.transform().Find("c"), &c.transform());
}

} // namespace
} // namespace sc

namespace sc {
namespace {

// Destroys its partner from its own destruction hook, deferred, as a mirror's owner does.
class Partnered : public Behaviour {
    SC_COMPONENT(Partnered, Behaviour)
public:
    static void Reflect(TypeBuilder<Partnered>&) {}
    Ref<SceneObject> partner{"partner"};
    void OnDestroyed() override { Destroy(partner.Get()); }
};

// The partner is queued only while the first object is being destroyed at the end of the frame. A
// flush that handled just the entries present when it began would leave it alive after this single
// Step.
TEST(Destruction, DeferredDestroyFromADestroyHookGoesInTheSameFlush) {
    Runner runner;
    auto& a = SceneObject::Create("a");
    auto& b = SceneObject::Create("b");
    a.Add<Partnered>().partner = &b;
    Ref<SceneObject> rb(&b);
    Destroy(&a);
    runner.Step(0.02f);
    EXPECT_FALSE(rb);
}

} // namespace
} // namespace sc
