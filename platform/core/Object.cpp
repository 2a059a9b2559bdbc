/*
 * Numbers each object from a counter that starts at 1, copies included, and words the error for
 * using an absent reference.
 */
#include "platform/core/Object.hpp"

#include <atomic>

namespace sc {

namespace {
std::uint64_t NextId() {
    static std::uint64_t next = 1;
    return next++;
}
} // namespace

Object::Object() : id_(NextId()) {}
Object::Object(const Object&) : enable_shared_from_this(), id_(NextId()) {}
Object::~Object() = default;

void RefBase::ThrowMissing() const {
    // raw_ keeps its old address after the target dies, so it is only compared with null here,
    // never followed.
    if (raw_ == nullptr)
        throw AbsentRefError(std::string("reference '") + FieldName() + "' (" + TargetTypeName() +
                             ") is not set");
    throw AbsentRefError(std::string("reference '") + FieldName() + "' (" + TargetTypeName() +
                         ") points to an object that has been destroyed");
}

} // namespace sc
