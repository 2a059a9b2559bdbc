// A recorded path: an ordered, growable list of poses.
//
// Timelines are made by the recording registries and shared (std::shared_ptr) between the
// registry and the caller that asked for one; the registry keys on the timeline's identity.
// Every prediction run empties a registered timeline with clear(), which keeps its storage, and
// refills it, so a warm run appends without allocating.
#pragma once

#include "platform/core/Check.hpp"

#include "prediction/Data/PredictionCoordinate.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sc {

class PredictionSystem;

class PredictionTimeline {
public:
    using value_type = PredictionCoordinate;
    using size_type = std::size_t;
    using iterator = std::vector<PredictionCoordinate>::iterator;
    using const_iterator = std::vector<PredictionCoordinate>::const_iterator;

    PredictionTimeline() = default;
    /// A copy holds the same coordinates but is a timeline of its own: no registry knows it.
    PredictionTimeline(const PredictionTimeline& o) : items_(o.items_) {}
    PredictionTimeline& operator=(const PredictionTimeline& o) {
        items_ = o.items_;
        return *this;
    }
    virtual ~PredictionTimeline() = default;

    /// Appends a coordinate made of the two values. The registries record through this, so a
    /// derived timeline can filter or transform what a run records.
    virtual void Add(Vec3 position, Quat rotation) { items_.emplace_back(position, rotation); }

    /// Used by the recording after every Add: gives the coordinate just added its step's time
    /// and contact. Nothing when the last Add kept no coordinate (`countBefore` is the count
    /// before it).
    void Stamp(size_type countBefore, float time, const PredictionContact& contact) {
        if (items_.size() != countBefore + 1) return;
        PredictionCoordinate& c = items_.back();
        c = PredictionCoordinate(c.Position(), c.Rotation(), time, contact);
    }

    // The ordinary list operations.
    int Count() const { return static_cast<int>(items_.size()); }
    size_type size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    size_type capacity() const { return items_.capacity(); }
    void reserve(size_type n) { items_.reserve(n); }
    /// Drops every coordinate; the storage stays.
    void clear() { items_.clear(); }

    const PredictionCoordinate& operator[](size_type i) const {
        SC_CHECK(i < items_.size(), "an index past the end of a timeline");
        return items_[i];
    }
    PredictionCoordinate& operator[](size_type i) {
        SC_CHECK(i < items_.size(), "an index past the end of a timeline");
        return items_[i];
    }
    const PredictionCoordinate& at(size_type i) const { return items_.at(i); }
    PredictionCoordinate& at(size_type i) { return items_.at(i); }
    const PredictionCoordinate& front() const { return items_.front(); }
    const PredictionCoordinate& back() const { return items_.back(); }
    const PredictionCoordinate* data() const { return items_.data(); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    void push_back(const PredictionCoordinate& c) { items_.push_back(c); }
    void pop_back() { items_.pop_back(); }
    iterator insert(const_iterator at, const PredictionCoordinate& c) { return items_.insert(at, c); }
    iterator erase(const_iterator at) { return items_.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }

    /// The coordinates themselves, for algorithms that want a vector.
    const std::vector<PredictionCoordinate>& Items() const { return items_; }

protected:
    std::vector<PredictionCoordinate> items_;

private:
    friend class PredictionSystem;
    // The number a registry gave it, its key there (0: none yet); never an address.
    std::uint64_t serial_ = 0;
};

} // namespace sc
