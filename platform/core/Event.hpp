// Events: lists of callbacks, called in the order they subscribed.
//
// A Callback is an operation bound to a target object, a plain function, or any other callable
// (a lambda). Two callbacks are equal when they name the same target and the same operation, or
// the same plain function: that is what unsubscribing by callback matches. A lambda equals no
// other callback; it is unsubscribed through the token its subscription returned.
//
// An Event keeps its subscriptions in an immutable list that is replaced as a whole on every
// subscribe or unsubscribe. A raise holds the list it started with, so a callback that
// subscribes or unsubscribes during a raise changes only later raises, and raising allocates
// nothing. Raising with no subscriber does nothing.
//
// Depends on: Object.hpp (a target that is an engine object is called only while its memory
// is there).
#pragma once

#include "platform/core/Object.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace sc {

/// Names one subscription to one event. Default-made: no subscription.
class EventToken {
public:
    EventToken() = default;
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const EventToken&) const = default;

private:
    template <class...>
    friend class Event;
    explicit EventToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

namespace detail {

/// Unique for the life of the program, so that a token never names a later subscription.
std::uint64_t NextEventTokenId();

template <class... Args>
class CallbackImpl {
public:
    virtual ~CallbackImpl() = default;
    virtual void Call(Args... args) const = 0;
    /// Same target and same operation (or the same plain function).
    virtual bool Same(const CallbackImpl& other) const = 0;
    /// The target was an engine object whose memory has gone.
    virtual bool Gone() const { return false; }
};

template <class... Args>
class FreeCallback final : public CallbackImpl<Args...> {
public:
    explicit FreeCallback(void (*fn)(Args...)) : fn_(fn) {}
    void Call(Args... args) const override { fn_(std::forward<Args>(args)...); }
    bool Same(const CallbackImpl<Args...>& other) const override {
        auto* o = dynamic_cast<const FreeCallback*>(&other);
        return o && o->fn_ == fn_;
    }

private:
    void (*fn_)(Args...);
};

template <class T, class Op, class... Args>
class MemberCallback final : public CallbackImpl<Args...> {
public:
    MemberCallback(T* target, Op op) : target_(target), op_(op) {
        if constexpr (std::is_base_of_v<Object, std::remove_const_t<T>>) {
            guard_ = target->weak_from_this();
            guarded_ = !guard_.expired();
        }
    }
    void Call(Args... args) const override { (target_->*op_)(std::forward<Args>(args)...); }
    bool Same(const CallbackImpl<Args...>& other) const override {
        auto* o = dynamic_cast<const MemberCallback*>(&other);
        return o && o->target_ == target_ && o->op_ == op_;
    }
    bool Gone() const override { return guarded_ && guard_.expired(); }

private:
    T* target_;
    Op op_;
    std::weak_ptr<const Object> guard_;
    bool guarded_ = false;
};

template <class F, class... Args>
class LambdaCallback final : public CallbackImpl<Args...> {
public:
    explicit LambdaCallback(F fn) : fn_(std::move(fn)) {}
    void Call(Args... args) const override { fn_(std::forward<Args>(args)...); }
    bool Same(const CallbackImpl<Args...>& other) const override { return &other == this; }

private:
    mutable F fn_;
};

} // namespace detail

template <class... Args>
class Callback {
public:
    Callback() = default;

    /// A plain function.
    Callback(void (*fn)(Args...)) {
        if (fn) impl_ = std::make_shared<detail::FreeCallback<Args...>>(fn);
    }

    /// `op` called on `target`, which may be of a class derived from the one declaring `op`.
    /// The target must outlive its subscription; when it is an engine object owned by the
    /// engine, a call after its memory went is skipped instead.
    template <class T, class U>
    requires std::is_base_of_v<T, U> Callback(U* target, void (T::*op)(Args...))
        : impl_(std::make_shared<detail::MemberCallback<T, void (T::*)(Args...), Args...>>(
              static_cast<T*>(target), op)) {}
    template <class T, class U>
    requires std::is_base_of_v<T, U> Callback(const U* target, void (T::*op)(Args...) const)
        : impl_(std::make_shared<detail::MemberCallback<const T, void (T::*)(Args...) const, Args...>>(
              static_cast<const T*>(target), op)) {}

    /// Any other callable (a lambda); it equals no other callback.
    template <class F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, void (*)(Args...)> &&
             !std::is_same_v<std::decay_t<F>, Callback>) Callback(F fn)
        : impl_(std::make_shared<detail::LambdaCallback<F, Args...>>(std::move(fn))) {}

    explicit operator bool() const { return impl_ != nullptr; }

    void operator()(Args... args) const {
        if (impl_ && !impl_->Gone()) impl_->Call(std::forward<Args>(args)...);
    }

    /// Same target and same operation, or the same plain function.
    bool operator==(const Callback& o) const {
        if (impl_ == o.impl_) return true;
        return impl_ && o.impl_ && impl_->Same(*o.impl_);
    }

private:
    std::shared_ptr<const detail::CallbackImpl<Args...>> impl_;
};

template <class... Args>
class Event {
public:
    using Callback = sc::Callback<Args...>;

    /// Adds `cb` at the end and returns its token; the same callback twice runs twice. An empty
    /// callback is ignored (the token then names nothing).
    EventToken Subscribe(Callback cb) {
        if (!cb) return {};
        EventToken token(detail::NextEventTokenId());
        auto next = Copy();
        next->push_back({token, std::move(cb)});
        list_ = std::move(next);
        return token;
    }
    /// Removes the subscription `token` names; nothing when it is not (or no longer) here.
    void Unsubscribe(EventToken token) {
        RemoveLast([&](const Entry& e) { return e.token == token; });
    }
    /// Removes the last subscription equal to `cb`; nothing when there is none.
    void Unsubscribe(const Callback& cb) {
        RemoveLast([&](const Entry& e) { return e.callback == cb; });
    }
    Event& operator+=(Callback cb) {
        Subscribe(std::move(cb));
        return *this;
    }
    Event& operator-=(const Callback& cb) {
        Unsubscribe(cb);
        return *this;
    }

    /// Calls the subscribers in subscription order. An exception from one ends the raise and
    /// reaches the caller.
    void Raise(Args... args) const {
        std::shared_ptr<const std::vector<Entry>> now = list_;
        if (!now) return;
        for (const Entry& e : *now)
            e.callback(args...);
    }
    /// The same, except that an exception from a subscriber goes to `onError` (called inside
    /// the handler, so std::current_exception() is it) and the raise goes on with the next.
    template <class OnError>
    void RaiseEach(OnError&& onError, Args... args) const {
        std::shared_ptr<const std::vector<Entry>> now = list_;
        if (!now) return;
        for (const Entry& e : *now) {
            try {
                e.callback(args...);
            } catch (...) {
                onError();
            }
        }
    }

    std::size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    void Clear() { list_.reset(); }

private:
    struct Entry {
        EventToken token;
        Callback callback;
    };

    std::shared_ptr<std::vector<Entry>> Copy() const {
        return list_ ? std::make_shared<std::vector<Entry>>(*list_) : std::make_shared<std::vector<Entry>>();
    }
    template <class Match>
    void RemoveLast(Match&& match) {
        if (!list_) return;
        for (std::size_t i = list_->size(); i-- > 0;) {
            if (!match((*list_)[i])) continue;
            auto next = Copy();
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            list_ = next->empty() ? nullptr : std::move(next);
            return;
        }
    }

    std::shared_ptr<const std::vector<Entry>> list_;
};

} // namespace sc
