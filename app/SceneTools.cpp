// `slingcube scene check` and `slingcube scene components`.
#include "app/HeadlessRun.hpp"

#include "app/GameEngine.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace sc {

namespace fs = std::filesystem;

// Two tools that answer on the given streams. CheckScenes builds one list of files, either the
// ones named or the whole scenes folder, and loads each in turn, so a broken file adds to a
// failure count instead of ending the check; any failure makes the exit code 1. ListComponents
// prints what the type and asset registries hold, so those must be filled before it is called.
int CheckScenes(const std::vector<std::string>& files, const std::string& scenesDirOption, std::ostream& out,
                std::ostream& err) {
    // Components are made (never woken) while checking; some expect an engine around them.
    Runner runner;
    PrepareGameEngine(runner);
    const fs::path scenesDir = FindScenesDir(scenesDirOption);
    SceneFileOptions options;
    // Templates resolve under the scenes folder even when the files to check are named one by one
    // and lie elsewhere.
    options.templatesDir = scenesDir / "templates";

    std::vector<fs::path> todo;
    int failures = 0;
    if (files.empty()) {
        // An unreadable build list counts as one failure and adds no scenes, but the templates
        // below are still checked.
        try {
            BuildList list = BuildList::Read(scenesDir);
            out << "ok     " << (scenesDir / "build.json").generic_string() << " (" << list.size()
                << " scenes)\n";
            for (int i = 0; i < list.size(); ++i)
                todo.push_back(list.FileOf(i));
        } catch (const SceneFileError& e) {
            err << "error  " << e.what() << "\n";
            ++failures;
        }
        std::error_code ec;
        std::vector<fs::path> templates;
        // With the error code, a missing templates folder reads as "not a directory" and adds
        // nothing instead of throwing.
        if (fs::is_directory(options.templatesDir, ec))
            for (auto& entry : fs::recursive_directory_iterator(options.templatesDir, ec))
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    templates.push_back(entry.path());
        // Directory iteration has no set order; sorting keeps the report the same from run to run.
        std::sort(templates.begin(), templates.end());
        todo.insert(todo.end(), templates.begin(), templates.end());
    } else {
        todo.assign(files.begin(), files.end());
    }
    for (auto& f : todo) {
        try {
            CheckSceneFile(f, options);
            out << "ok     " << f.generic_string() << "\n";
        } catch (const SceneFileError& e) {
            err << "error  " << e.what() << "\n";
            ++failures;
        }
    }
    if (failures) err << failures << (failures == 1 ? " file has" : " files have") << " errors\n";
    return failures ? 1 : 0;
}

int ListComponents(std::ostream& out) {
    auto types = TypeRegistry::Instance().All();
    std::size_t width = 0;
    for (auto* t : types)
        width = std::max(width, t->name.size());
    for (auto* t : types) {
        // Pads to the longest name plus two: with a longest name of 9, a name of 4 gets 7 spaces.
        // The width is the maximum over the same list, so the unsigned subtraction cannot wrap.
        std::string line = t->name + std::string(width + 2 - t->name.size(), ' ');
        line += t->base ? t->base->name : std::string("-");
        // Tested before the create function, so Transform gets this label whether or not it has
        // one.
        if (t == &Transform::StaticType())
            line += ", on every object";
        else if (!t->create)
            line += ", abstract";
        if (!t->menuPath.empty()) line += "   menu: " + t->menuPath;
        // Only the type's own commands; those of a base type stand on the base's line.
        for (std::size_t i = 0; i < t->commands.size(); ++i)
            line += (i == 0 ? "   commands: \"" : ", \"") + t->commands[i].menuText + "\"";
        const std::vector<std::string> groups = t->FieldGroups();
        for (std::size_t i = 0; i < groups.size(); ++i)
            line += (i == 0 ? "   groups: \"" : ", \"") + groups[i] + "\"";
        out << line << "\n";
    }
    auto assets = AssetRegistry::Instance().All();
    if (!assets.empty()) {
        out << "\nAsset types:";
        for (auto* a : assets)
            out << " " << a->name;
        out << "\n";
    }
    return 0;
}

} // namespace sc
