// A value that announces its changes: writing a value different from the held one (by T's own
// equality) stores it and raises `propertyUpdated` with it; writing an equal value does
// nothing at all.
//
// Listeners are `ChangeValue` callbacks (the engine's event callbacks): an operation bound to a
// target object or a plain function, compared by target and operation so that unsubscribing
// removes what was subscribed; a lambda equals no other callback, so it stays subscribed. The
// listener list is immutable and replaced as a whole by an atomic compare-and-swap, retried
// until it succeeds, so that subscriptions made at the same time from several threads are all
// kept. Writing the value is not synchronised; a raise calls the list as it was when the raise
// read it.
#pragma once

#include "platform/core/Event.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace sc {

template <class T>
class Observable {
public:
    /// A listener: an operation bound to its target object, a plain function or a lambda; two
    /// are equal when they name the same target and operation. The target must outlive its
    /// subscription (an engine object that is gone is skipped).
    using ChangeValue = Callback<const T&>;

    /// The listener list of one observable.
    class Event {
    public:
        Event() = default;
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        /// Adds `listener` at the end; the same listener twice is called twice. Safe from any
        /// thread, at the same time as other subscriptions and unsubscriptions.
        void Subscribe(const ChangeValue& listener) {
            if (!listener) return;
            Replace([&](List& next) {
                next.push_back(listener);
                return true;
            });
        }
        /// Removes the last subscription equal to `listener`; nothing when there is none.
        void Unsubscribe(const ChangeValue& listener) {
            Replace([&](List& next) {
                for (std::size_t i = next.size(); i-- > 0;)
                    if (next[i] == listener) {
                        next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
                        return true;
                    }
                return false;
            });
        }
        Event& operator+=(const ChangeValue& listener) {
            Subscribe(listener);
            return *this;
        }
        Event& operator-=(const ChangeValue& listener) {
            Unsubscribe(listener);
            return *this;
        }

        std::size_t Count() const {
            const auto now = list_.load();
            return now ? now->size() : 0;
        }
        /// Calls the listeners in subscription order, as the list stands now.
        void Raise(const T& value) const {
            const auto now = list_.load();
            if (!now) return;
            for (const ChangeValue& listener : *now)
                listener(value);
        }

    private:
        using List = std::vector<ChangeValue>;

        // Builds the next list from the current one and swaps it in when nobody replaced the
        // current one meanwhile; otherwise starts again from the list that won.
        template <class Edit>
        void Replace(Edit edit) {
            std::shared_ptr<const List> current = list_.load();
            for (;;) {
                auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
                if (!edit(*next)) return;
                std::shared_ptr<const List> desired = next->empty() ? nullptr : std::move(next);
                if (list_.compare_exchange_weak(current, std::move(desired))) return;
            }
        }

        std::atomic<std::shared_ptr<const List>> list_;
    };

    explicit Observable(T value) : v(std::move(value)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    /// Raised with the new value after every change.
    Event propertyUpdated;

    const T& val() const { return v; }
    /// Stores `value` and announces it, unless it equals the held value.
    void SetVal(T value) {
        if (v == value) return;
        v = std::move(value);
        propertyUpdated.Raise(v);
    }

private:
    T v;
};

} // namespace sc
