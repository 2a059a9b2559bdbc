// Scripted input for headless runs: a JSON list of pointer and key events, each for a frame.
//     [{"frame": 10, "pointer": "press", "x": 540, "y": 700, "button": 0},
//      {"frame": 11, "pointer": "move", "x": 540, "y": 650},
//      {"frame": 30, "pointer": "release"},
//      {"frame": 40, "key": "Space", "action": "press"}]
// Frames count from 1 (the first frame of the run). Events of one frame apply in file order,
// at the start of that frame. A press or release without x and y happens where the pointer
// last was.
#pragma once

#include "platform/core/Input.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

struct ScriptedInput {
    std::uint64_t frame; ///< 1-based.
    InputEvent event;
};

/// A malformed input file; what() names the file, the event index and the problem.
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parses a script; the result is in frame order. A run plays the events up to its last
/// frame (see SplitAtFrame).
std::vector<ScriptedInput> ParseInputScript(std::string_view text, const std::string& file);
std::vector<ScriptedInput> ReadInputScript(const std::string& path);

/// Moves the events after `lastFrame` out of `events` (in frame order) and returns how many
/// there were.
std::size_t SplitAtFrame(std::vector<ScriptedInput>& events, std::uint64_t lastFrame);

/// Key code of a key name: "Space", "Escape", "Enter", "Tab", "F1", or one letter or digit
/// (its lower-case character code). False for an unknown name.
bool KeyCodeOf(std::string_view name, int& code);

} // namespace sc
