// The default font's atlas for tests that lay out text without a runner (the engine's belongs
// to each runner, FontAtlas::Of): baked once for the test program, as baking takes a while.
#pragma once

#include "platform/render/FontAtlas.hpp"

namespace sc::test {

inline const FontAtlas& TestFont() {
    static const FontAtlas font;
    return font;
}

} // namespace sc::test
