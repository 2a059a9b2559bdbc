// Originals and clones: what a clone is made of, how the pair is linked, how the clone follows
// its original, and anchoring.
#include "PredictionTestWorld.hpp"

#include "platform/render/Renderers.hpp"

#include <string>
#include <vector>

namespace sc {

// Game logic that does not read the clone flag: its creation hook runs on the copy too.
class Chatter : public Behaviour {
    SC_COMPONENT(Chatter, Behaviour)
public:
    static void Reflect(TypeBuilder<Chatter>&) {}
    static std::vector<bool> awakeFlags; // Clone::Flag() as each instance's OnCreate saw it
    void OnCreate() override { awakeFlags.push_back(PredictionSystem::Clone::Flag()); }
};
std::vector<bool> Chatter::awakeFlags;

// Marked to survive on clones.
class Keepsake : public Behaviour, public IPredictionPersistantObject {
    SC_COMPONENT(Keepsake, Behaviour)
public:
    static void Reflect(TypeBuilder<Keepsake>&) {}
};

// A type that tests add to PersistentComponents, and one derived from it.
class Ballast : public Component {
    SC_COMPONENT(Ballast, Component)
public:
    static void Reflect(TypeBuilder<Ballast>&) {}
};

class HeavyBallast : public Ballast {
    SC_COMPONENT(HeavyBallast, Ballast)
public:
    static void Reflect(TypeBuilder<HeavyBallast>&) {}
};

// Game logic that cannot do without a companion component: the engine adds the companion
// ahead of it, and refuses to destroy the companion on its own while it is there.
class Prop : public Component {
    SC_COMPONENT(Prop, Component)
public:
    static void Reflect(TypeBuilder<Prop>&) {}
};

class Needy : public Behaviour {
    SC_COMPONENT(Needy, Behaviour)
public:
    static void Reflect(TypeBuilder<Needy>& t) { t.Needs<Prop>(); }
};

namespace test {
namespace {

class PredictionClones : public PredictionWorld {
protected:
    PredictionClones() { Chatter::awakeFlags.clear(); }

    // An original with a renderer and game logic on itself and the box collider on a child.
    SceneObject& Decorated() {
        return Build("Crate", {1, 2, 3}, [](SceneObject& g) {
            g.SetTag("Crate");
            g.Add<MeshRenderer>();
            g.Add<Chatter>();
            g.Add<Body>();
            SceneObject& child = SceneObject::Create("Shell", &g.transform());
            child.transform().SetLocalPosition({0, 0.5f, 0});
            child.Add<BoxCollider>();
            child.Add<MeshRenderer>();
            child.Add<Keepsake>();
            SceneObject& hidden = SceneObject::Create("Hidden", &child.transform());
            hidden.SetActive(false);
            hidden.Add<SphereCollider>();
            hidden.Add<Chatter>();
            g.Add<PredictionObject>();
        });
    }

    static std::vector<std::string> TypeNames(const SceneObject& g) {
        std::vector<std::string> out;
        for (auto& c : g.components())
            if (!c->IsDestroyed()) out.push_back(c->Type().name);
        return out;
    }
};

TEST_F(PredictionClones, ACloneKeepsTheHierarchyAndOnlyWhatPhysicsNeeds) {
    SceneObject& original = Decorated();
    SceneObject& clone = CloneOf(original);

    EXPECT_EQ(clone.name(), "Crate");
    EXPECT_EQ(clone.tag(), "Crate");
    EXPECT_EQ(clone.scene(), FindScene("Prediction 3D"));
    EXPECT_EQ(clone.transform().position(), original.transform().position());
    EXPECT_EQ(TypeNames(clone), (std::vector<std::string>{"Transform", "Body", "PredictionObject"}));
    ASSERT_EQ(clone.children().size(), 1u);
    SceneObject& shell = *clone.children()[0];
    EXPECT_EQ(shell.name(), "Shell");
    EXPECT_EQ(TypeNames(shell), (std::vector<std::string>{"Transform", "BoxCollider", "Keepsake"}));
    ASSERT_EQ(shell.children().size(), 1u);
    SceneObject& hidden = *shell.children()[0];
    EXPECT_FALSE(hidden.activeFlag());
    EXPECT_EQ(TypeNames(hidden), (std::vector<std::string>{"Transform", "SphereCollider"}));

    // The original keeps everything.
    EXPECT_NE(original.Get<MeshRenderer>(), nullptr);
    EXPECT_NE(original.Get<Chatter>(), nullptr);
    // Game logic that does not read the flag woke on the copy, seeing the flag set, before it
    // was stripped; the copy of the inactive one never woke.
    EXPECT_EQ(Chatter::awakeFlags, (std::vector<bool>{false, true}));
    EXPECT_FALSE(PredictionSystem::Clone::Flag());
}

TEST_F(PredictionClones, PersistenceRulesAreTriedInOrderAndMatchExactTypes) {
    PredictionSystem::Clone::PersistentComponents().insert(typeid(Ballast));
    struct Asked {
        SceneObject* root;
        std::string type;
        std::string object;
    };
    std::vector<Asked> asked;
    PredictionSystem::Clone::EvaluateComponentPersistence() = [&](SceneObject& root, Component& c) {
        asked.push_back({&root, c.Type().name, c.sceneObject().name()});
        return c.sceneObject().name() == "Kept by the callback";
    };
    SceneObject& original = Build("Root", {}, [](SceneObject& g) {
        g.Add<Ballast>();
        g.Add<HeavyBallast>();
        g.Add<CapsuleCollider>();
        g.Add<MeshCollider>();
        g.Add<CircleCollider2D>();
        g.Add<Body>();
        g.Add<Keepsake>();
        SceneObject& child = SceneObject::Create("Kept by the callback", &g.transform());
        child.Add<Chatter>();
        child.Add<BoxCollider>();
        g.Add<PredictionObject>();
    });
    SceneObject& clone = CloneOf(original);

    EXPECT_EQ(TypeNames(clone),
              (std::vector<std::string>{"Transform", "Ballast", "CapsuleCollider", "MeshCollider",
                                        "CircleCollider2D", "Body", "Keepsake", "PredictionObject"}));
    EXPECT_EQ(TypeNames(*clone.children()[0]),
              (std::vector<std::string>{"Transform", "Chatter", "BoxCollider"}));
    // Asked only about what no fixed rule keeps, always with the copy's root.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].type, "HeavyBallast");
    EXPECT_EQ(asked[1].type, "Chatter");
    EXPECT_EQ(asked[1].object, "Kept by the callback");
    for (auto& a : asked)
        EXPECT_EQ(a.root, &clone);

    // Rule changes reach only later clones.
    PredictionSystem::Clone::EvaluateComponentPersistence() = nullptr;
    PredictionSystem::Clone::PersistentComponents().erase(typeid(Ballast));
    EXPECT_NE(clone.Get<Ballast>(), nullptr);
    SceneObject& later = CloneOf(Build("Later", {}, [](SceneObject& g) {
        g.Add<Ballast>();
        g.Add<PredictionObject>();
    }));
    EXPECT_EQ(TypeNames(later), (std::vector<std::string>{"Transform", "PredictionObject"}));
}

TEST_F(PredictionClones, ARequiredComponentIsStrippedAfterItsDependant) {
    SceneObject& original = Build("Needy", {}, [](SceneObject& g) {
        g.Add<BoxCollider>();
        g.Add<Needy>();
        g.Add<PredictionObject>();
    });
    ASSERT_NE(original.Get<Prop>(), nullptr); // added ahead of Needy when it woke
    EXPECT_EQ(TypeNames(CloneOf(original)),
              (std::vector<std::string>{"Transform", "BoxCollider", "PredictionObject"}));
    EXPECT_FALSE(runner.log.Contains("Cannot destroy"));
}

TEST_F(PredictionClones, OriginalAndCloneKnowEachOtherAndRefuseTheWrongQuestion) {
    SceneObject& original = Box("Box", {0, 4, 0});
    PredictionObject& o = Prediction(original);
    PredictionObject& c = *o.Clone();

    struct Side {
        PredictionObject* self;
        bool isClone;
        PredictionObject* other;
        const char* refusal;
    };
    for (const Side& s : {Side{&o, false, &c, "Current Object is Already The Original"},
                          Side{&c, true, &o, "Current Object is Already The Clone"}}) {
        SCOPED_TRACE(s.refusal);
        EXPECT_EQ(s.self->IsClone(), s.isClone);
        EXPECT_EQ(s.self->IsOriginal(), !s.isClone);
        EXPECT_EQ(s.self->Other(), s.other);
        EXPECT_EQ(s.isClone ? s.self->Original() : s.self->Clone(), s.other);
        try {
            s.isClone ? s.self->Clone() : s.self->Original();
            FAIL() << "expected a refusal";
        } catch (const PredictionError& e) {
            EXPECT_STREQ(e.what(), s.refusal);
        }
        EXPECT_TRUE(s.self->HasRigidbody());
        EXPECT_FALSE(s.self->HasRigidbody2D());
        EXPECT_EQ(s.self->Mode(), PredictionPhysicsMode::Physics3D);
    }
    // Offered to designers under the module's menu, running ahead of default-order behaviours.
    EXPECT_EQ(o.Type().menuPath, "Prediction System/Prediction Object");
    EXPECT_EQ(o.Type().executionOrder, -200);
    EXPECT_EQ(o.rigidbody(), original.Get<Body>());
    EXPECT_EQ(c.rigidbody(), c.sceneObject().Get<Body>());
    ASSERT_EQ(PredictionSystem::Objects::Collection().size(), 1u);
    EXPECT_EQ(PredictionSystem::Objects::Collection()[0].key.Get(), &o);
    EXPECT_EQ(PredictionSystem::Objects::Collection()[0].value.Get(), &c);

    // Each original is added once, by its own creation hook; a second Add is refused before
    // anything is copied.
    int roots = FindScene("Prediction 3D")->rootCount();
    EXPECT_THROW(PredictionSystem::Objects::Add(o, PredictionPhysicsMode::Physics3D),
                 PredictionArgumentError);
    EXPECT_EQ(FindScene("Prediction 3D")->rootCount(), roots);
    EXPECT_EQ(o.Clone(), &c);

    // The properties read and write the object itself.
    o.SetPosition({5, 6, 7});
    EXPECT_EQ(original.transform().position(), Vec3(5, 6, 7));
    o.SetRotation(Quat::FromEuler({0, 90, 0}));
    EXPECT_EQ(o.Rotation(), original.transform().rotation());
}

TEST_F(PredictionClones, TheCloneFollowsItsOriginalsActiveStateAndDiesWithIt) {
    SceneObject& parent = Build("Parent", {}, nullptr);
    SceneObject& original = Build(
        "Box", {0, 4, 0},
        [](SceneObject& g) {
            g.Add<BoxCollider>();
            g.Add<PredictionObject>();
        },
        &parent.transform());
    PredictionObject& o = Prediction(original);
    SceneObject& clone = CloneOf(original);
    ASSERT_TRUE(clone.activeFlag());

    original.SetActive(false);
    EXPECT_FALSE(clone.activeFlag());
    original.SetActive(true);
    EXPECT_TRUE(clone.activeFlag());
    // Deactivating a parent disables the behaviour too.
    parent.SetActive(false);
    EXPECT_FALSE(clone.activeFlag());
    EXPECT_TRUE(o.Active()); // its own flag
    parent.SetActive(true);
    EXPECT_TRUE(clone.activeFlag());
    o.SetActive(false);
    EXPECT_FALSE(clone.activeFlag());
    o.SetActive(true);

    // Destroying the original: the pair goes at once, the clone at the end of the frame.
    Ref<SceneObject> cloneRef(&clone);
    DestroyNow(&original);
    EXPECT_TRUE(PredictionSystem::Objects::Collection().empty());
    EXPECT_NE(cloneRef.Get(), nullptr);
    runner.Step(kDt);
    EXPECT_EQ(cloneRef.Get(), nullptr);

    // An original destroyed by the end-of-frame flush queues its clone behind it: the engine
    // takes it at the end of the next frame.
    SceneObject& second = Box("Second", {0, 4, 0});
    Ref<SceneObject> secondClone(&CloneOf(second));
    Destroy(&second);
    runner.Step(kDt);
    EXPECT_TRUE(PredictionSystem::Objects::Collection().empty());
    runner.Step(kDt);
    EXPECT_EQ(secondClone.Get(), nullptr);
}

TEST_F(PredictionClones, RemovingAnUnregisteredObjectDestroysNothing) {
    SceneObject& original = Box("Box", {0, 4, 0});
    PredictionObject& o = Prediction(original);
    PredictionObject& c = *o.Clone();
    EXPECT_FALSE(PredictionSystem::Objects::Remove(c)); // a clone is never a key
    EXPECT_TRUE(PredictionSystem::Objects::Remove(o));
    EXPECT_FALSE(PredictionSystem::Objects::Remove(o));
    runner.Step(kDt);
    EXPECT_EQ(o.Clone(), nullptr);

    // A forgotten pair (as after an unload) touches nothing when the original goes.
    SceneObject& other = Box("Other", {0, 4, 0});
    Ref<SceneObject> otherClone(&CloneOf(other));
    PredictionInternals::ClearObjects();
    DestroyNow(&other);
    runner.Step(kDt);
    EXPECT_NE(otherClone.Get(), nullptr);
}

class PredictionAnchoring : public PredictionWorld {};

TEST_F(PredictionAnchoring, ClonesTakeTheirOriginalsPoseScaleAndMotion) {
    Ground();
    SceneObject& holder = Build("Holder", {0, 0, 0}, nullptr);
    holder.transform().SetLocalScale({2, 2, 2});
    // A kinematic-free body, a collider-only object under a scaled parent.
    SceneObject& body = Box("Body", {0, 5, 0});
    SceneObject& fixture = Build(
        "Fixture", {3, 1, 0},
        [](SceneObject& g) {
            g.Add<BoxCollider>();
            g.Add<PredictionObject>();
        },
        &holder.transform());
    runner.Run(10, kDt);

    Body& rb = *body.Get<Body>();
    rb.SetVelocity({1, 2, 3});
    rb.SetAngularVelocity({0.5f, 0, 0});
    fixture.transform().SetLocalScale({1, 3, 1});
    fixture.transform().SetPosition({4, 1, 1});

    PredictionSystem::Objects::Anchor();
    Body& crb = *CloneOf(body).Get<Body>();
    EXPECT_EQ(crb.position(), rb.position());
    EXPECT_EQ(crb.rotation(), rb.rotation());
    EXPECT_EQ(crb.velocity(), rb.velocity());
    EXPECT_EQ(crb.angularVelocity(), rb.angularVelocity());
    EXPECT_EQ(CloneOf(body).transform().position(), body.transform().position());

    SceneObject& fixtureClone = CloneOf(fixture);
    EXPECT_EQ(fixtureClone.transform().position(), fixture.transform().position());
    EXPECT_EQ(fixtureClone.transform().rotation(), fixture.transform().rotation());
    // Local scale as such, though the clone is a root and the original sits under a scaled parent.
    EXPECT_EQ(fixtureClone.transform().localScale(), Vec3(1, 3, 1));
}

TEST_F(PredictionAnchoring, ARestingOriginalLeavesItsCloneAsleep) {
    Ground();
    // Pieces under a moved and turned parent, as a level's ground pieces are: their transforms'
    // world poses differ from their bodies' by rounding.
    SceneObject& level = Build("Level", {3.3f, 0, 1.7f}, nullptr);
    level.transform().SetRotation(Quat::FromEuler({0, 30, 0}));
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < 5; ++i)
        pieces.push_back(&Build(
            "Piece " + std::to_string(i), {float(i) * 2, 0.5f, 0},
            [](SceneObject& g) {
                g.Add<BoxCollider>();
                g.Add<Body>();
                g.Add<PredictionObject>();
            },
            &level.transform()));
    // Let the originals settle and sleep; runs let the clones do the same in their world.
    for (int frame = 0; frame < 200; ++frame) {
        runner.Step(kDt);
        if (frame % 10 == 0) PredictionSystem::Simulate(10);
    }
    for (SceneObject* p : pieces)
        ASSERT_TRUE(p->Get<Body>()->IsSleeping()) << p->name();
    // Run after run the clones stay asleep where their originals rest.
    for (int run = 0; run < 3; ++run) {
        PredictionSystem::Simulate(40);
        for (SceneObject* p : pieces) {
            SCOPED_TRACE(p->name());
            Body& clone = *CloneOf(*p).Get<Body>();
            EXPECT_TRUE(clone.IsSleeping());
            EXPECT_EQ(clone.position(), p->Get<Body>()->position());
        }
    }

    // A resting original that is moved wakes its clone, which falls with it; one that goes to
    // sleep again puts the clone back to sleep.
    Body& first = *pieces[0]->Get<Body>();
    Body& firstClone = *CloneOf(*pieces[0]).Get<Body>();
    first.SetPosition({0, 3, 0});
    PredictionSystem::Objects::Anchor();
    EXPECT_FALSE(firstClone.IsSleeping());
    EXPECT_EQ(firstClone.position(), first.position());
    first.Sleep();
    PredictionSystem::Objects::Anchor();
    EXPECT_TRUE(firstClone.IsSleeping());
}

// A move by code reaches an original's body only at its next step: until then every run takes
// the clone from the moved transform, and the game's next step agrees with the prediction.
TEST_F(PredictionAnchoring, AnOriginalMovedByCodeIsTakenFromWhereItWasMoved) {
    Ground();
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    runner.Run(150, kDt);
    ASSERT_TRUE(box.Get<Body>()->IsSleeping());
    auto line = PredictionSystem::Record::Objects::Add(Prediction(box));
    box.transform().SetPosition({1, 4, 0});
    PredictionSystem::Simulate(10);
    std::vector<PredictionCoordinate> first = line->Items();
    PredictionSystem::Simulate(10); // no game step in between
    EXPECT_EQ(line->Items(), first);
    EXPECT_LT(first[9].Position().y, 4.0f);
    EXPECT_NEAR(first[9].Position().x, 1.0f, 1e-6f);
    runner.Step(kDt);
    auto pose = [](const PredictionCoordinate& c) {
        return PredictionCoordinate(c.Position(), c.Rotation());
    };
    EXPECT_EQ(PredictionCoordinate::From(box.transform()), pose(first[0]));
    // After the step the body carries the move: the next run starts from it (a step later).
    PredictionSystem::Simulate(9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pose((*line)[std::size_t(i)]), pose(first[std::size_t(i) + 1])) << i;
}

TEST_F(PredictionAnchoring, A2DCloneTakesItsOriginalsBodyState) {
    SceneObject& box = Box2D("Box", {0, 5, 0});
    runner.Run(5, kDt);
    Body2D& rb = *box.Get<Body2D>();
    rb.SetVelocity({2, 1});
    rb.SetAngularVelocity(30);
    rb.SetRotation(20);
    PredictionSystem::Objects::Anchor();
    Body2D& crb = *CloneOf(box).Get<Body2D>();
    EXPECT_EQ(crb.position(), rb.position());
    EXPECT_NEAR(crb.rotation(), rb.rotation(), 1e-4f);
    EXPECT_EQ(crb.velocity(), rb.velocity());
    EXPECT_NEAR(crb.angularVelocity(), rb.angularVelocity(), 1e-4f);
}

} // namespace
} // namespace test
} // namespace sc
