// Line numbers for messages about scene files. The JSON library keeps no positions in its
// values, so a value named by a JSON pointer is found again by scanning the raw text.
#pragma once

#include <cstddef>
#include <string_view>

namespace sc::scenefile {

/// 1-based line of the value at `pointer` ("/objects/0/name") in `text`; 0 when the text does
/// not hold it (or is not valid JSON along the way).
std::size_t LineOfPointer(std::string_view text, std::string_view pointer);

/// 1-based line of byte `offset` in `text`.
std::size_t LineOfOffset(std::string_view text, std::size_t offset);

} // namespace sc::scenefile
