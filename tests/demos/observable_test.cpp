// The observable value: changes are announced to the listeners in subscription order, equal
// writes are not, and subscriptions made at once from several threads are all kept.
#include "Scripts/Trajectory/Scripts/Utils/Observable.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sc {
namespace {

// Keeps the values it was called with. Several recorders can share one `order` list, which then
// shows the sequence of calls across listeners.
struct Recorder {
    std::vector<int> seen;
    std::vector<std::string>* order = nullptr;
    std::string name;
    void OnChange(const int& v) {
        seen.push_back(v);
        if (order) order->push_back(name);
    }
    // Has the signature of OnChange, so an unsubscription can name the right target with the wrong
    // operation.
    void Other(const int&) {}
};

TEST(Observable, AnnouncesOnlyWritesThatChangeTheValue) {
    Observable<int> value(5);
    Recorder r;
    value.propertyUpdated += {&r, &Recorder::OnChange};
    value.SetVal(5);
    EXPECT_TRUE(r.seen.empty());
    value.SetVal(6);
    EXPECT_EQ(r.seen, std::vector<int>{6});
    EXPECT_EQ(value.val(), 6);
    value.SetVal(6);
    // The comparison is with the current value, 6, and not with the initial one, so going back to
    // 5 is announced.
    value.SetVal(5);
    EXPECT_EQ(r.seen, (std::vector<int>{6, 5}));
}

TEST(Observable, ConstructionAndWritesWithoutListenersAnnounceNothing) {
    Observable<std::string> text("a");
    text.SetVal("b");
    EXPECT_EQ(text.val(), "b");
    EXPECT_EQ(text.propertyUpdated.Count(), 0u);
}

// Equal by key only: a write of another object with the same key is an equal write.
struct Keyed {
    int key;
    std::string payload;
    bool operator==(const Keyed& o) const { return key == o.key; }
};

TEST(Observable, UsesTheTypesOwnEqualityTest) {
    Observable<Keyed> value({1, "first"});
    int calls = 0;
    struct Counter {
        int* calls;
        void On(const Keyed&) { ++*calls; }
    } counter{&calls};
    value.propertyUpdated += {&counter, &Counter::On};
    // Key 1 matches the stored key, so the write is dropped whole: no call, and the payload stays
    // "first".
    value.SetVal({1, "second"});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(value.val().payload, "first") << "an equal value is not stored";
    value.SetVal({2, "third"});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.val().payload, "third");
}

TEST(Observable, ListenersRunInSubscriptionOrderAndUnsubscribeByTargetAndOperation) {
    std::vector<std::string> order;
    Recorder a{{}, &order, "a"}, b{{}, &order, "b"};
    // Static because a lambda converts to a plain function pointer only when it captures nothing.
    // The reset below matters when the test is repeated in one process, since the static keeps its
    // count between runs.
    static int freeCalls = 0;
    freeCalls = 0;
    Observable<int> value(0);
    value.propertyUpdated += {&b, &Recorder::OnChange};
    value.propertyUpdated += {&a, &Recorder::OnChange};
    value.propertyUpdated += {&b, &Recorder::OnChange}; // twice: called twice
    void (*plain)(const int&) = [](const int&) { ++freeCalls; };
    value.propertyUpdated += plain;
    value.SetVal(1);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(freeCalls, 1);

    order.clear();
    value.propertyUpdated -= {&a, &Recorder::Other};    // same target, other operation: no match
    value.propertyUpdated -= {&b, &Recorder::OnChange}; // one of b's two subscriptions
    value.SetVal(2);
    // Taking one b out of b, a, b leaves b, a, so the latest matching subscription is the one
    // removed; removing the earliest would have given a, b.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    value.propertyUpdated -= {&a, &Recorder::OnChange};
    value.propertyUpdated -= {&b, &Recorder::OnChange};
    value.propertyUpdated -= {&b, &Recorder::OnChange}; // none left: nothing happens
    order.clear();
    value.SetVal(3);
    EXPECT_TRUE(order.empty());
    // What remains is the plain function, which none of the removals named.
    EXPECT_EQ(value.propertyUpdated.Count(), 1u);
}

TEST(Observable, AListenerThatUnsubscribesDuringARaiseIsStillCalledInThatRaise) {
    Observable<int> value(0);
    struct SelfRemover {
        Observable<int>* from;
        int calls = 0;
        void On(const int&) {
            ++calls;
            // Changes the listener list while a raise is going through it. The listener subscribed
            // after this one must still get its call in the same raise.
            from->propertyUpdated -= {this, &SelfRemover::On};
        }
    } remover{&value};
    Recorder after;
    value.propertyUpdated += {&remover, &SelfRemover::On};
    value.propertyUpdated += {&after, &Recorder::OnChange};
    value.SetVal(1);
    value.SetVal(2);
    // One call for two writes: the removal made during the first raise holds from the second on.
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(after.seen, (std::vector<int>{1, 2}));
}

struct Tally {
    std::atomic<int> calls{0};
    void On(const int&) { calls.fetch_add(1, std::memory_order_relaxed); }
};

TEST(Observable, ConcurrentSubscriptionsAndUnsubscriptionsAreNeverLost) {
    constexpr int kThreads = 8;
    constexpr int kEach = 300;
    Observable<int> value(0);
    // Half the threads subscribe listeners of their own; the other half take away listeners
    // subscribed beforehand, all at the same moment.
    std::vector<std::unique_ptr<Tally>> added, removed;
    // Makes 4 * 300 = 1200 listeners for each role. Subscriptions refer to a Tally by address, and
    // unique_ptr keeps that address fixed while the vectors grow.
    for (int i = 0; i < kThreads / 2 * kEach; ++i) {
        added.push_back(std::make_unique<Tally>());
        removed.push_back(std::make_unique<Tally>());
        value.propertyUpdated += {removed.back().get(), &Tally::On};
    }
    // Counts the eight workers only; the main thread does not arrive. No worker goes past the
    // barrier until the last one is running, so their changes overlap as much as possible.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing its own `t` while
    // the workers run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Pairs the threads: even ones subscribe, odd ones unsubscribe, and both of a pair use
            // the same index range in different vectors. Threads 4 and 5 get half 2, so k runs
            // from 600 to 899, and no two threads touch the same listener.
            const int half = t / 2;
            start.arrive_and_wait();
            for (int i = 0; i < kEach; ++i) {
                const std::size_t k = static_cast<std::size_t>(half * kEach + i);
                if (t % 2 == 0)
                    value.propertyUpdated.Subscribe({added[k].get(), &Tally::On});
                else
                    value.propertyUpdated.Unsubscribe({removed[k].get(), &Tally::On});
            }
        });
    // The checks below need every change finished, so all workers are joined first.
    for (auto& th : threads)
        th.join();

    // 1200 subscribed beforehand, less 1200 removed, plus 1200 added gives 1200.
    EXPECT_EQ(value.propertyUpdated.Count(), added.size());
    value.SetVal(1);
    // The total alone could hide a lost subscription offset by a lost removal, so each listener is
    // checked by its calls from the single write: one if added, none if removed.
    for (std::size_t k = 0; k < added.size(); ++k) {
        ASSERT_EQ(added[k]->calls.load(), 1) << "subscription " << k << " was lost";
        ASSERT_EQ(removed[k]->calls.load(), 0) << "unsubscription " << k << " was lost";
    }
}

} // namespace
} // namespace sc
