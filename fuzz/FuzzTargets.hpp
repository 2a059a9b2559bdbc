// What the fuzzers feed one input to: the readers of every hand-written data file (scene and
// template files, the build list, input scripts, the preference file).
//
// Each target returns normally for any input: input that is refused raises the reader's own
// error, which the target expects. Anything else (a crash, another exception escaping, a
// sanitizer report, a hang) is a finding. The libFuzzer programs (fuzz/Fuzzer.cpp, the fuzz
// preset) and the regression test over fuzz/regressions (tests/fuzz) call the same targets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sc::fuzz {

/// Once per process, before any target: registers every component type the game's scene files
/// can name and makes the engine the targets load into.
void SetUp();

/// A scene file (loaded, saved back, and the saved text loaded again: a save that does not
/// load is a finding) or, when it holds an "object", a template file (checked as `slingcube
/// scene check` does). Templates it names come from a copy of scenes/templates, and from the
/// input itself: after the first file, each line "--- fuzz/NAME.json" starts a template file
/// of that name (NAME of letters, digits, '_' and '-'), so that inputs can place, override
/// and refer to templates of their own (fan-outs, cycles).
void SceneFile(std::string_view data);

/// What SceneFile makes of `data`: the loader's refusal, or empty when it loaded.
std::string SceneFileOutcome(std::string_view data);

/// An input of SceneFile split into its files: the first, then the templates by name.
struct SceneInput {
    std::string main;
    std::vector<std::pair<std::string, std::string>> templates;
};
SceneInput SplitSceneInput(std::string_view data);
std::string JoinSceneInput(const SceneInput& input);

/// A mutation of a SceneFile input that knows the scene grammar: it places templates (the
/// shipped parts and the input's own), adds overrides and references to the ids and
/// components it finds, duplicates objects, makes templates that place each other (fan-outs
/// and cycles), and puts edge values into numbers, placements and fields of the registered
/// component types, so that inputs reach the builder rather than the parser. Empty when the
/// input is no JSON it can walk (the byte mutator then takes the turn).
std::string MutateSceneInput(std::string_view data, std::uint32_t seed);
/// A build list over a folder that holds files of the game's scene names.
void BuildList(std::string_view data);
/// An input script for a run of a million frames.
void InputScript(std::string_view data);
/// A preference file's text.
void Prefs(std::string_view data);

} // namespace sc::fuzz
