// Three flags, one per axis, as scene data: `{"x": true, "y": false, "z": true}`.
#pragma once

#include "platform/core/Reflect.hpp"

namespace sc {

struct Vector3Bool {
    bool x = false;
    bool y = false;
    bool z = false;

    bool operator==(const Vector3Bool&) const = default;

    void Fields(FieldVisitor& v) {
        SC_FIELD(v, x);
        SC_FIELD(v, y);
        SC_FIELD(v, z);
    }
};

} // namespace sc
