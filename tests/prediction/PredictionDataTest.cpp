// Recorded poses, timelines and the module's events.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "prediction/Data/PredictionCoordinate.hpp"
#include "prediction/Data/PredictionTimeline.hpp"
#include "prediction/PredictionErrors.hpp"
#include "prediction/PredictionEvent.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sc {
namespace {

TEST(PredictionCoordinate, FromReadsTheWorldOrTheLocalPose) {
    Runner runner;
    SceneObject& parent = SceneObject::Create("Parent");
    parent.transform().SetPosition({1, 2, 3});
    parent.transform().SetRotation(Quat::Euler({0, 90, 0}));
    SceneObject& child = SceneObject::Create("Child", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 2});
    child.transform().SetLocalRotation(Quat::Euler({0, 45, 0}));
    const Transform& t = child.transform();

    PredictionCoordinate world = PredictionCoordinate::From(t);
    EXPECT_EQ(world.Position(), t.position());
    EXPECT_EQ(world.Rotation(), t.rotation());
    EXPECT_NEAR(world.Position().x, 3.0f, 1e-5f); // +z of a parent turned 90° about y is +x

    EXPECT_EQ(PredictionCoordinate::From(t, CoordinateSpace::World), world);

    PredictionCoordinate local = PredictionCoordinate::From(t, CoordinateSpace::Local);
    EXPECT_EQ(local.Position(), Vec3(0, 0, 2));
    EXPECT_EQ(local.Rotation(), t.localRotation());

    EXPECT_THROW(PredictionCoordinate::From(t, static_cast<CoordinateSpace>(2)),
                 PredictionNotImplementedError);
    try {
        PredictionCoordinate::From(t, static_cast<CoordinateSpace>(-1));
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "");
    }
}

// A timeline that records only every other pose, as a derived timeline may.
class EveryOtherTimeline : public PredictionTimeline {
public:
    void Add(Vec3 position, Quat rotation) override {
        if (seen_++ % 2 == 0) PredictionTimeline::Add(position, rotation);
    }

private:
    int seen_ = 0;
};

TEST(PredictionTimeline, ClearKeepsStorageAndAddIsOverridable) {
    PredictionTimeline line;
    for (int i = 0; i < 40; ++i)
        line.Add({float(i), 0, 0}, Quat::Identity());
    ASSERT_EQ(line.Count(), 40);
    EXPECT_EQ(line[39].Position().x, 39.0f);
    const PredictionCoordinate* storage = line.data();
    std::size_t capacity = line.capacity();
    line.clear();
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(line.capacity(), capacity);
    line.Add({7, 0, 0}, Quat::Identity());
    EXPECT_EQ(line.data(), storage);

    EveryOtherTimeline filtered;
    PredictionTimeline& base = filtered;
    for (int i = 0; i < 5; ++i)
        base.Add({float(i), 0, 0}, Quat::Identity());
    ASSERT_EQ(filtered.size(), 3u);
    EXPECT_EQ(filtered.back().Position().x, 4.0f);
}

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void On(int n) { log->push_back(name + std::to_string(n)); }
    void Other(int n) { log->push_back(name + "!" + std::to_string(n)); }
};

std::vector<std::string>* g_freeLog = nullptr;
void FreeListener(int n) {
    g_freeLog->push_back("free" + std::to_string(n));
}

TEST(PredictionEvent, RunsInSubscriptionOrderAndUnsubscribesTheLastMatch) {
    std::vector<std::string> log;
    g_freeLog = &log;
    Listener a{&log, "a"}, b{&log, "b"};
    PredictionEvent<int> event;
    event.Raise(1); // no subscriber: nothing happens
    EXPECT_TRUE(event.Empty());

    event += {&a, &Listener::On};
    event += {&b, &Listener::On};
    event += {&a, &Listener::On};
    event += {&a, &Listener::Other};
    event += &FreeListener;
    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1", "a!1", "free1"}));

    // Same target, same operation: the last such subscription goes; the other target and the
    // other operation of the same target are different callbacks.
    log.clear();
    event -= {&a, &Listener::On};
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "a!2", "free2"}));

    log.clear();
    event -= {&b, &Listener::Other}; // not subscribed: nothing changes
    event -= &FreeListener;
    event -= {&a, &Listener::On};
    event -= {&a, &Listener::On}; // no more: nothing
    event.Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"b3", "a!3"}));
}

// Subscribes and unsubscribes from inside a raise.
struct Meddler {
    PredictionEvent<int>* event;
    Listener* late;
    Listener* victim;
    std::vector<std::string>* log;
    void On(int n) {
        log->push_back("m" + std::to_string(n));
        event->Subscribe({late, &Listener::On});
        event->Unsubscribe({victim, &Listener::On});
    }
};

TEST(PredictionEvent, ARaiseUsesTheListAsItStoodWhenItBegan) {
    std::vector<std::string> log;
    Listener late{&log, "late"}, victim{&log, "victim"};
    PredictionEvent<int> event;
    Meddler m{&event, &late, &victim, &log};
    event += {&m, &Meddler::On};
    event += {&victim, &Listener::On};
    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"m1", "victim1"}));
    log.clear();
    event -= {&m, &Meddler::On};
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"late2"}));
}

struct Thrower {
    void On(int) { throw std::runtime_error("listener failed"); }
};

TEST(PredictionEvent, AFailingCallbackEndsTheRaiseAndReachesTheCaller) {
    std::vector<std::string> log;
    Listener before{&log, "before"}, after{&log, "after"};
    Thrower thrower;
    PredictionEvent<int> event;
    event += {&before, &Listener::On};
    event += {&thrower, &Thrower::On};
    event += {&after, &Listener::On};
    EXPECT_THROW(event.Raise(5), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"before5"}));
}

// A behaviour that listens: a subscription outliving its engine object is skipped, not called.
class EventProbe : public Behaviour {
    SC_COMPONENT(EventProbe, Behaviour)
public:
    static void Reflect(TypeBuilder<EventProbe>&) {}
    static int calls;
    void On(int) { ++calls; }
};
int EventProbe::calls = 0;

TEST(PredictionEvent, AListenerWhoseMemoryWentIsSkipped) {
    PredictionEvent<int> event;
    {
        Runner runner;
        SceneObject& g = SceneObject::Create("Listener");
        auto& probe = g.AddComponent<EventProbe>();
        event += {&probe, &EventProbe::On};
        EventProbe::calls = 0;
        event.Raise(1);
        EXPECT_EQ(EventProbe::calls, 1);
    } // the runner's scenes, and the probe with them, are gone
    event.Raise(2);
    EXPECT_EQ(EventProbe::calls, 1);
    EXPECT_EQ(event.Count(), 1u);
}

} // namespace
} // namespace sc
