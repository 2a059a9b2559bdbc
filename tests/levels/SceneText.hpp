// Small scenes written as scene-file text for the level-flow tests: a build list of them
// goes into a runner, and each test reads what it needs back by object path.
#pragma once

#include "GameRun.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "tests/support/TestWorlds.hpp"

#include <string>
#include <utility>
#include <vector>

namespace sc::test {

/// A build-list entry that fills its scene from `text`.
inline BuildEntry TextScene(std::string name, std::string text) {
    return {name, [name, text](Scene& s) { LoadSceneText(text, name + ".json", s); }};
}

/// A level scene with nothing in it but a marker object named after it.
inline BuildEntry MarkerScene(const std::string& name) {
    return TextScene(name, R"({"objects": [{"name": ")" + name + R"("}]})");
}

/// The loader scene: one object with Continue.
inline BuildEntry LoaderScene() {
    return TextScene("Loader",
                     R"({"objects": [{"name": "Continue", "components": [{"type": "Continue"}]}]})");
}

/// A build list of the loader and `levels` marker levels ("Level 1", ...), with `scene`
/// (when given) in place of level `at`.
inline std::vector<BuildEntry> FlowList(int levels, int at = -1, BuildEntry scene = {}) {
    std::vector<BuildEntry> list{LoaderScene()};
    for (int i = 1; i <= levels; ++i)
        list.push_back(i == at ? scene : MarkerScene("Level " + std::to_string(i)));
    if (at >= 0) list[static_cast<std::size_t>(at)].name = "Level " + std::to_string(at);
    return list;
}

/// Lines of the log that contain `text`.
inline std::vector<std::string> LinesWith(const Runner& r, const std::string& text) {
    std::vector<std::string> out;
    for (auto& l : r.log.lines)
        if (l.text.find(text) != std::string::npos) out.push_back(l.text);
    return out;
}

inline bool HasErrorWith(const Runner& r, const std::string& text) {
    for (auto& l : r.log.lines)
        if (l.error && l.text.find(text) != std::string::npos) return true;
    return false;
}

} // namespace sc::test
