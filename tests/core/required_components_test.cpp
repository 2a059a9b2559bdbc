// Required components: a type that declares it cannot do without another gets one added
// ahead of it when it wakes, whatever way it reached its object, and the last one cannot
// be destroyed from under it.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc {
namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Needed : public Behaviour {
    SC_COMPONENT(Needed, Behaviour)
public:
    static void Reflect(TypeBuilder<Needed>& t) { t.Field("value", &Needed::value); }
    int value = 0;
    void OnCreate() override { Journal().push_back("Needed.OnCreate"); }
};

class Needer : public Behaviour {
    SC_COMPONENT(Needer, Behaviour)
public:
    static void Reflect(TypeBuilder<Needer>& t) { t.Needs<Needed>(); }
    /// What the dependant found on its object when it woke.
    Needed* seen = nullptr;
    void OnCreate() override {
        Journal().push_back("Needer.OnCreate");
        seen = Get<Needed>();
    }
};

// The requirement is inherited.
class DerivedNeeder : public Needer {
    SC_COMPONENT(DerivedNeeder, Needer)
public:
    static void Reflect(TypeBuilder<DerivedNeeder>&) {}
};

class RequiredComponents : public testing::Test {
protected:
    void SetUp() override { Journal().clear(); }

    static int CountNeeded(const SceneObject& g) { return static_cast<int>(g.GetAll<Needed>().size()); }
    int Errors() const {
        int n = 0;
        for (auto& l : runner.log.lines)
            n += l.error ? 1 : 0;
        return n;
    }

    Runner runner;
};

TEST_F(RequiredComponents, AddedAheadOfItsDependantAndCreatedFirst) {
    for (bool derived : {false, true}) {
        SCOPED_TRACE(derived);
        Journal().clear();
        auto& go = SceneObject::Create("a");
        Needer& needer = derived ? go.Add<DerivedNeeder>() : go.Add<Needer>();
        ASSERT_EQ(CountNeeded(go), 1);
        EXPECT_EQ(needer.seen, go.Get<Needed>());
        EXPECT_EQ((std::vector<std::string>{"Needed.OnCreate", "Needer.OnCreate"}), Journal());
        // Ahead of the dependant in the object's list: a saved scene lists it first.
        const auto& list = go.components();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1].get(), go.Get<Needed>());
        EXPECT_EQ(list[2].get(), &needer);
    }
}

TEST_F(RequiredComponents, AnObjectBuiltInactiveGetsItOnceWhateverTheOrder) {
    // As a scene file or a copy builds an object: components attached one by one before it
    // wakes, the required one possibly after its dependant.
    struct Case {
        const char* name;
        std::vector<const char*> attach;
    };
    TypeRegistry types;
    types.Add<Needed, Needer>();
    const Case cases[] = {{"dependant only", {"Needer"}},
                          {"dependant first", {"Needer", "Needed"}},
                          {"required first", {"Needed", "Needer"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& go = SceneObject::Create(c.name);
        go.SetActive(false);
        for (const char* type : c.attach) {
            auto& comp = go.Add(*types.Find(type));
            if (auto* needed = dynamic_cast<Needed*>(&comp)) needed->value = 7;
        }
        EXPECT_EQ(CountNeeded(go), c.attach.size() == 1 ? 0 : 1) << "nothing is added before it wakes";
        go.SetActive(true);
        ASSERT_EQ(CountNeeded(go), 1);
        EXPECT_EQ(go.Get<Needer>()->seen, go.Get<Needed>());
        // The listed one is kept, not replaced by a default one.
        EXPECT_EQ(go.Get<Needed>()->value, c.attach.size() == 1 ? 0 : 7);

        SceneObject& copy = Spawn(go);
        EXPECT_EQ(CountNeeded(copy), 1);
        EXPECT_EQ(copy.Get<Needed>()->value, go.Get<Needed>()->value);
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(RequiredComponents, TheLastOneCannotBeDestroyedWhileItsDependantIsThere) {
    auto& go = SceneObject::Create("Holder");
    Needer& needer = go.Add<Needer>();
    Needed* needed = go.Get<Needed>();

    DestroyNow(needed);
    EXPECT_FALSE(needed->IsDestroyed());
    EXPECT_TRUE(runner.log.Contains("Cannot destroy Needed on 'Holder': Needer requires it"));

    // Deferred destruction is refused the same way when it comes due.
    Destroy(needed);
    runner.Step(0.02f);
    EXPECT_FALSE(needed->IsDestroyed());
    EXPECT_EQ(runner.log.Count("Cannot destroy Needed"), 2);

    // A second one may go; the last may not. (Handles: a destroyed component's memory goes
    // with its last holder.)
    const Ref<Needed> spare(&go.Add<Needed>());
    DestroyNow(spare.Get());
    EXPECT_FALSE(spare);
    EXPECT_EQ(runner.log.Count("Cannot destroy Needed"), 2);

    // Once the dependant is gone the requirement goes with it.
    const Ref<Needed> last(needed);
    DestroyNow(&needer);
    DestroyNow(needed);
    EXPECT_FALSE(last);

    // Destroying a whole object is never refused.
    auto& other = SceneObject::Create("Other");
    other.Add<Needer>();
    const Ref<Needed> otherNeeded(other.Get<Needed>());
    DestroyNow(&other);
    EXPECT_FALSE(otherNeeded);
    EXPECT_EQ(runner.log.Count("Cannot destroy Needed"), 2);
    EXPECT_EQ(Errors(), 2);
}

} // namespace
} // namespace sc
