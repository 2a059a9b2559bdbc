// Bullet's memory, kept: every block Bullet frees goes to a free list of its size class and is
// handed out again, so a world that takes bodies out and puts them back (a prediction copy every
// run: a broadphase proxy and a tree node each time) calls malloc only while it grows. Blocks are
// never given back; the lists stay reachable from here, so leak checkers see no leak. Installed
// during static initialisation, before any world exists, so that Bullet frees no block that did
// not come from here (a bare Bullet world in the same program included). Main thread only, like
// the worlds.
#include "platform/physics/BulletWorld.hpp"

#include <cstdlib>

namespace sc::physics {
namespace {

class BulletMemory {
public:
    static void* Allocate(size_t size) {
        const size_t cls = ClassOf(size);
        if (cls < kClasses)
            if (Block* b = free_[cls]) {
                free_[cls] = b->next;
                return Payload(b);
            }
        const size_t bytes = cls < kClasses ? (cls + 1) * kGrain : size;
        auto* b = static_cast<Block*>(std::malloc(sizeof(Header) + bytes));
        if (!b) return nullptr;
        reinterpret_cast<Header*>(b)->cls = cls;
        return Payload(b);
    }
    static void Release(void* p) {
        if (!p) return;
        auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - sizeof(Header));
        if (h->cls >= kClasses) {
            std::free(h);
            return;
        }
        auto* b = reinterpret_cast<Block*>(h);
        const size_t cls = h->cls;
        b->next = free_[cls];
        free_[cls] = b;
    }

private:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kClasses = 256; // pooled up to 4 KiB
    // The header keeps the payload 16-byte aligned, as malloc's blocks are.
    struct alignas(16) Header {
        size_t cls;
    };
    // A block on a free list: its header, then (in the payload) the link.
    struct Block {
        Header header;
        Block* next;
    };
    static size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
    static void* Payload(Block* b) { return reinterpret_cast<unsigned char*>(b) + sizeof(Header); }

    static inline Block* free_[kClasses] = {};
};

const bool kBulletMemoryInstalled = [] {
    btAlignedAllocSetCustom(&BulletMemory::Allocate, &BulletMemory::Release);
    return true;
}();

} // namespace

bool BulletMemoryInstalled() {
    return kBulletMemoryInstalled;
}

} // namespace sc::physics
