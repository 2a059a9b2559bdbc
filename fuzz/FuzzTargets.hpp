// What the fuzzers feed one input to: the readers of every hand-written data file (scene and
// template files, the build list, input scripts, the preference file).
//
// Each target returns normally for any input: input that is refused raises the reader's own
// error, which the target expects. Anything else (a crash, another exception escaping, a
// sanitizer report, a hang) is a finding. The libFuzzer programs (fuzz/Fuzzer.cpp, the fuzz
// preset) and the regression test over fuzz/regressions (tests/fuzz) call the same targets.
#pragma once

#include <string_view>

namespace sc::fuzz {

/// Once per process, before any target: registers every component type the game's scene files
/// can name and makes the engine the targets load into.
void SetUp();

/// A scene file (loaded, then saved back) or, when it holds an "object", a template file
/// (checked as `slingcube scene check` does); templates it names come from scenes/templates.
void SceneFile(std::string_view data);
/// A build list over a folder that holds files of the game's scene names.
void BuildList(std::string_view data);
/// An input script for a run of a million frames.
void InputScript(std::string_view data);
/// A preference file's text.
void Prefs(std::string_view data);

} // namespace sc::fuzz
