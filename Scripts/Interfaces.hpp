// Interfaces of the game's behaviours.
#pragma once

#include "platform/core/Math.hpp"

namespace sc {

/// Something that shows a colour and a number on a cube.
class UpdateDataonCube {
public:
    virtual ~UpdateDataonCube() = default;
    virtual void UpdateColor(Rgba color) = 0;
    virtual void UpdateNumber() = 0;
};

} // namespace sc
