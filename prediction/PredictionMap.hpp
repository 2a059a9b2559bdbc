// The registries' map: keyed by object identity, walked in insertion order.
//
// A registry never owns what its keys name, so it keys on an identity that is never reused
// (an engine object's instance id, or the number the registry gave a timeline), never on an
// address: nothing a Collection() hands out tells where anything lives. Entries are few
// enough (one per original, one per recording) that a vector walked in order beats hashing and
// gives runs a stable order.
#pragma once

#include "platform/core/Check.hpp"
#include "prediction/PredictionErrors.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sc {

template <class K, class V>
class PredictionMap {
public:
    struct Item {
        std::uint64_t identity;
        K key;
        V value;
    };
    using const_iterator = typename std::vector<Item>::const_iterator;

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const Item& operator[](std::size_t i) const {
        SC_CHECK(i < items_.size(), "an index past the end of a prediction registry");
        return items_[i];
    }
    /// Changes with every change to the entries: an index kept from the map stays good while
    /// this stays the same.
    std::uint64_t Version() const { return version_; }

    bool Contains(std::uint64_t identity) const { return Find(identity) != nullptr; }
    const Item* Find(std::uint64_t identity) const {
        for (const Item& item : items_)
            if (item.identity == identity) return &item;
        return nullptr;
    }

    /// Raises PredictionArgumentError when the identity is already a key; nothing changes then.
    void Add(std::uint64_t identity, K key, V value) {
        if (Contains(identity))
            throw PredictionArgumentError("An item with the same key has already been added");
        items_.push_back({identity, std::move(key), std::move(value)});
        ++version_;
    }
    /// Gives the key `identity` a new value; false when it is not a key.
    bool SetValue(std::uint64_t identity, V value) {
        for (Item& item : items_)
            if (item.identity == identity) {
                item.value = std::move(value);
                ++version_;
                return true;
            }
        return false;
    }
    /// False when the identity was not a key. Keeps the order of the others.
    bool Remove(std::uint64_t identity) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].identity == identity) {
                items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
                ++version_;
                return true;
            }
        return false;
    }
    void Clear() {
        items_.clear();
        ++version_;
    }

private:
    std::vector<Item> items_;
    std::uint64_t version_ = 0;
};

} // namespace sc
