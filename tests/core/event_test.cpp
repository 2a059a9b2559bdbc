// Events: subscription order, unsubscribing by target and operation or by token, the list as
// it stood when a raise began, failures, and targets whose memory went.
#include "platform/core/Event.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sc {
namespace {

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

TEST(Events, RunsInSubscriptionOrderAndUnsubscribesTheLastMatch) {
    std::vector<std::string> log;
    g_freeLog = &log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> event;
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
    Event<int>* event;
    Listener* late;
    Listener* victim;
    std::vector<std::string>* log;
    void On(int n) {
        log->push_back("m" + std::to_string(n));
        event->Subscribe({late, &Listener::On});
        event->Unsubscribe({victim, &Listener::On});
    }
};

TEST(Events, ARaiseUsesTheListAsItStoodWhenItBegan) {
    std::vector<std::string> log;
    Listener late{&log, "late"}, victim{&log, "victim"};
    Event<int> event;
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

TEST(Events, AFailingCallbackEndsTheRaiseAndReachesTheCaller) {
    std::vector<std::string> log;
    Listener before{&log, "before"}, after{&log, "after"};
    Thrower thrower;
    Event<int> event;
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

TEST(Events, AListenerWhoseMemoryWentIsSkipped) {
    Event<int> event;
    {
        Runner runner;
        SceneObject& g = SceneObject::Create("Listener");
        auto& probe = g.Add<EventProbe>();
        event += {&probe, &EventProbe::On};
        EventProbe::calls = 0;
        event.Raise(1);
        EXPECT_EQ(EventProbe::calls, 1);
    } // the runner's scenes, and the probe with them, are gone
    event.Raise(2);
    EXPECT_EQ(EventProbe::calls, 1);
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Events, ALambdaSubscribesThroughItsTokenAndOnlyTheTokenRemovesIt) {
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Event<int> event;
    auto note = [&log](int n) { log.push_back("lambda" + std::to_string(n)); };
    EventToken first = event.Subscribe(note);
    event += {&a, &Listener::On};
    EventToken second = event.Subscribe(note);
    EXPECT_TRUE(first && second && !(first == second));
    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"lambda1", "a1", "lambda1"}));

    // A lambda is no other callback's equal, not even a copy of itself: only its token names it.
    log.clear();
    event -= Callback<int>(note);
    event.Unsubscribe(first);
    event.Unsubscribe(first); // gone already: nothing
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "lambda2"}));

    // A token also names a subscription made with a target and an operation.
    log.clear();
    EventToken member = event.Subscribe({&a, &Listener::Other});
    event.Unsubscribe(second);
    event.Unsubscribe(member);
    event.Unsubscribe(EventToken{}); // names nothing
    event.Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a3"}));
    EXPECT_FALSE(event.Subscribe(Callback<int>{})) << "an empty callback is not subscribed";
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Events, RaiseEachHandsAFailureOverAndGoesOn) {
    std::vector<std::string> log;
    Listener before{&log, "before"}, after{&log, "after"};
    Thrower thrower;
    Event<int> event;
    event += {&before, &Listener::On};
    event += {&thrower, &Thrower::On};
    event += {&after, &Listener::On};
    event.RaiseEach(
        [&] {
            try {
                throw;
            } catch (const std::runtime_error& e) {
                log.push_back(e.what());
            }
        },
        4);
    EXPECT_EQ(log, (std::vector<std::string>{"before4", "listener failed", "after4"}));
}

} // namespace
} // namespace sc
