// Callbacks that know their target, and events built from lists of them.
//
// A PredictionDelegate is an operation bound to a target object (or a plain function). Two
// delegates are equal when they name the same target and the same operation, which is what
// unsubscribing matches on; std::function cannot be compared, hence this type.
//
// A PredictionEvent keeps its subscribers in an immutable list that is replaced as a whole on
// every subscribe or unsubscribe. A raise holds the list it started with, so a callback that
// subscribes or unsubscribes during a raise changes only later raises, and raising allocates
// nothing. Raising with no subscriber does nothing.
#pragma once

#include "platform/core/Object.hpp"

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace sc {

template <class... Args>
class PredictionDelegate {
public:
    PredictionDelegate() = default;

    /// A plain function (no target).
    PredictionDelegate(void (*fn)(Args...)) : invoke_(fn ? &CallFree : nullptr) { Store(fn); }

    /// `op` called on `target`. The target must outlive its subscription; when it is an engine
    /// object owned by the engine, a call after its memory went is skipped instead.
    /// `target` may be of a class derived from the one that declares `op`.
    template <class T, class U>
    requires std::is_base_of_v<T, U> PredictionDelegate(U* target, void (T::*op)(Args...))
        : target_(static_cast<T*>(target)), invoke_(&CallMember<T, decltype(op)>) {
        Store(op);
        Guard(target);
    }
    template <class T, class U>
    requires std::is_base_of_v<T, U> PredictionDelegate(const U* target, void (T::*op)(Args...) const)
        : target_(const_cast<T*>(static_cast<const T*>(target))),
          invoke_(&CallMember<const T, decltype(op)>) {
        Store(op);
        Guard(target);
    }

    explicit operator bool() const { return invoke_ != nullptr; }
    const void* Target() const { return target_; }

    void operator()(Args... args) const {
        if (!invoke_) return;
        if (guarded_ && guard_.expired()) return;
        invoke_(*this, args...);
    }

    /// Same target and same operation.
    bool operator==(const PredictionDelegate& o) const {
        return target_ == o.target_ && invoke_ == o.invoke_ && std::memcmp(op_, o.op_, sizeof op_) == 0;
    }

private:
    // Member-function pointers are at most two words on the ABIs we build for.
    static constexpr std::size_t kOpSize = 2 * sizeof(void*);

    template <class P>
    void Store(P p) {
        static_assert(sizeof(P) <= kOpSize && std::is_trivially_copyable_v<P>);
        std::memcpy(op_, &p, sizeof(P));
    }
    template <class P>
    P Load() const {
        P p;
        std::memcpy(&p, op_, sizeof(P));
        return p;
    }
    template <class T>
    void Guard(T* target) {
        if constexpr (std::is_base_of_v<Object, T>) {
            guard_ = target->weak_from_this();
            guarded_ = !guard_.expired();
        }
    }

    static void CallFree(const PredictionDelegate& d, Args... args) {
        d.template Load<void (*)(Args...)>()(args...);
    }
    template <class T, class M>
    static void CallMember(const PredictionDelegate& d, Args... args) {
        (static_cast<T*>(d.target_)->*(d.template Load<M>()))(args...);
    }

    void* target_ = nullptr;
    void (*invoke_)(const PredictionDelegate&, Args...) = nullptr;
    alignas(void*) unsigned char op_[kOpSize] = {};
    std::weak_ptr<const Object> guard_;
    bool guarded_ = false;
};

template <class... Args>
class PredictionEvent {
public:
    using Delegate = PredictionDelegate<Args...>;

    /// Adds `d` at the end; the same delegate twice runs twice. An empty delegate is ignored.
    void Subscribe(const Delegate& d) {
        if (!d) return;
        auto next = list_ ? std::make_shared<std::vector<Delegate>>(*list_)
                          : std::make_shared<std::vector<Delegate>>();
        next->push_back(d);
        list_ = std::move(next);
    }
    /// Removes the last subscription equal to `d`; nothing when there is none.
    void Unsubscribe(const Delegate& d) {
        if (!list_) return;
        for (std::size_t i = list_->size(); i-- > 0;) {
            if (!((*list_)[i] == d)) continue;
            auto next = std::make_shared<std::vector<Delegate>>(*list_);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            list_ = next->empty() ? nullptr : std::move(next);
            return;
        }
    }
    PredictionEvent& operator+=(const Delegate& d) {
        Subscribe(d);
        return *this;
    }
    PredictionEvent& operator-=(const Delegate& d) {
        Unsubscribe(d);
        return *this;
    }

    /// Calls the subscribers in subscription order. An exception from one ends the raise.
    void Raise(Args... args) const {
        std::shared_ptr<const std::vector<Delegate>> now = list_;
        if (!now) return;
        for (const Delegate& d : *now)
            d(args...);
    }

    std::size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    void Clear() { list_.reset(); }

private:
    std::shared_ptr<const std::vector<Delegate>> list_;
};

} // namespace sc
