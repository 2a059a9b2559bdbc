// Internal to platform/physics: what the two world backends keep alike. The table of body
// records behind the ids {index, generation}, the motion stamps, the refusal listener, the list
// of bodies that moved in the last step and the step count. A backend (BulletWorld.hpp,
// Box2DWorld.hpp) derives from WorldCore over its own record type, which derives from
// BodyRecordOf<D>.
#pragma once

#include "platform/core/Check.hpp"
#include "platform/physics/Dimensions.hpp"
#include "platform/physics/PhysicsGuard.hpp"

#include <memory>
#include <string>
#include <vector>

namespace sc::physics {

/// What every body record of dimension D holds, whatever library carries the body.
template <class D>
struct BodyRecordOf {
    uint32_t index = 0, generation = 0;
    uint64_t userData = 0;
    uint64_t motionStamp = 0; // see PhysicsWorld::MotionStamp
    bool watched = false;     // see PhysicsWorld::SetWatched
    bool enabled = true;
    BodySettings settings;
    std::vector<typename D::ShapeDesc> shapes; // as given: shape indices are these

    BodyId Id() const { return {index, generation}; }
};

/// One clock for every world of both dimensions, so that a stamp never repeats for a body made
/// anew or moved to another world.
inline uint64_t NextMotionStamp() {
    static uint64_t clock = 0;
    return ++clock;
}
inline uint64_t& WatchedClock() {
    static uint64_t clock = 0;
    return clock;
}

template <class Rec>
struct WorldCore {
    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<Rec> body;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    size_t bodyCount = 0;
    uint64_t stepCount = 0;
    std::vector<BodyId> moved; // see PhysicsWorld::MovedBodies
    RefusalListener refused;

    /// The record of `id`, or null for an empty or stale id (a no-op for the caller). An id this
    /// world never gave out (another world's, or made up) is misuse.
    Rec* Get(BodyId id) const {
        SC_CHECK(id.generation == 0 ||
                     (id.index < slots.size() && id.generation <= slots[id.index].generation),
                 "a body id that this world never gave out (one of another world?)");
        if (id.generation == 0 || id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.body.get() : nullptr;
    }
    static void Stamp(Rec& b) {
        b.motionStamp = NextMotionStamp();
        if (b.watched) ++WatchedClock();
    }
    /// The body that a setter is about to change, stamped as changed.
    Rec* Change(BodyId id) {
        Rec* b = Get(id);
        if (b) Stamp(*b);
        return b;
    }
    /// A new record in a free slot (or a new one), under a new generation.
    Rec& Allocate() {
        uint32_t index;
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
        }
        Slot& slot = slots[index];
        slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
        slot.body = std::make_unique<Rec>();
        Rec& b = *slot.body;
        b.index = index;
        b.generation = slot.generation;
        b.motionStamp = NextMotionStamp();
        ++bodyCount;
        return b;
    }
    /// Drops the record; its id is stale from now on.
    void Free(Rec& b) {
        const uint32_t index = b.index;
        slots[index].body.reset();
        freeSlots.push_back(index);
        --bodyCount;
    }
    /// Tells the listener that `what` was refused for body `b` (null: the world), and what
    /// became of it; false, for the setter to return.
    bool Refuse(const Rec* b, const std::string& what,
                const char* outcome = "the body keeps its last good state") {
        if (refused) refused(b ? b->Id() : BodyId{}, what + "; " + outcome);
        return false;
    }
};

} // namespace sc::physics
