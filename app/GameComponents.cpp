#include "app/GameComponents.hpp"

#include "Scripts/GameplayComponents.hpp"
#include "lines/LinesComponents.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"
#include "platform/tools/ToolsComponents.hpp"
#if SC_HAVE_INSPECTOR
#include "platform/inspector/InspectorComponents.hpp"
#endif

#include <stdexcept>

#ifndef SC_GAME_MODULE_LIBRARIES
#error "the build names the game's module libraries in SC_GAME_MODULE_LIBRARIES"
#endif

namespace sc {

void RegisterGameComponents(TypeRegistry& types) {
    // The gameplay module builds on every engine module and on the prediction module's
    // examples; the scene-file module brings the trigger relay the levels wire up, the lines
    // module the free-hand strokes of the demo scenes.
    RegisterGameplayComponents(types);
    RegisterLinesComponents(types);
    RegisterSceneFileComponents(types);
    RegisterToolsComponents(types); // the debug overlay
#if SC_HAVE_INSPECTOR
    RegisterInspectorComponents(types);
#endif

    auto missing = UnregisteredModules(types, SC_GAME_MODULE_LIBRARIES);
    if (missing.empty()) return;
    std::string names;
    for (auto& m : missing)
        names += (names.empty() ? "" : ", ") + m;
    throw std::logic_error(
        "module " + names + " is part of the game but registered no component types: " +
        "call its registration function from RegisterGameComponents (app/GameComponents.cpp)");
}

std::vector<std::string> UnregisteredModules(const TypeRegistry& types, std::string_view linked) {
    std::vector<std::string> missing;
    while (!linked.empty()) {
        auto comma = linked.find(',');
        std::string_view name = linked.substr(0, comma);
        if (!name.empty() && !types.HasModule(name)) missing.emplace_back(name);
        linked = comma == std::string_view::npos ? std::string_view{} : linked.substr(comma + 1);
    }
    return missing;
}

} // namespace sc
