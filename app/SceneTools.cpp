// `slingcube scene check` and `slingcube scene components`.
#include "app/HeadlessRun.hpp"

#include "app/GameEngine.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace sc {

namespace fs = std::filesystem;

namespace {

/// Adds the .json files under `dir` to `out`, and a line for each folder that could not be
/// listed. Links to folders are not followed (no loop can hold the walk); a link among the
/// files is listed like a file, so that checking it says what is wrong with it.
void CollectJsonFiles(const fs::path& dir, std::vector<fs::path>& out, std::vector<std::string>& problems,
                      int depth = 0) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
        problems.push_back(dir.generic_string() + ": cannot be listed: " + ec.message());
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            problems.push_back(dir.generic_string() + ": cannot be listed: " + ec.message());
            return;
        }
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory) {
            if (depth < 32) CollectJsonFiles(it->path(), out, problems, depth + 1);
        } else if (it->path().extension() == ".json") {
            out.push_back(it->path());
        }
    }
}

/// The .json files under `dir` in order; none when there is no such folder.
std::vector<fs::path> JsonFilesUnder(const fs::path& dir, std::vector<std::string>& problems) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (fs::symlink_status(dir, ec).type() == fs::file_type::not_found) return out;
    CollectJsonFiles(dir, out, problems);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int CheckScenes(const std::vector<std::string>& files, const std::string& scenesDirOption, std::ostream& out,
                std::ostream& err) {
    // Components are made (never woken) while checking; some expect an engine around them.
    Runner runner;
    PrepareGameEngine(runner);
    const fs::path scenesDir = FindScenesDir(scenesDirOption);
    SceneFileOptions options;
    options.templatesDir = scenesDir / "templates";

    struct Todo {
        fs::path file;
        SceneFileKind kind;
    };
    std::vector<Todo> todo;
    int failures = 0;
    // What the build list names is loaded as a scene, so it is checked as one (a template
    // named there would pass as a template and fail to load).
    std::vector<fs::path> listed;
    try {
        BuildList list = BuildList::Read(scenesDir);
        for (int i = 0; i < list.size(); ++i)
            listed.push_back(list.FileOf(i));
        if (files.empty())
            out << "ok     " << (scenesDir / "build.json").generic_string() << " (" << list.size()
                << " scenes)\n";
    } catch (const SceneFileError& e) {
        if (files.empty()) {
            err << "error  " << e.what() << "\n";
            ++failures;
        }
    }
    if (files.empty()) {
        for (auto& f : listed)
            todo.push_back({f, SceneFileKind::Scene});
        std::vector<std::string> problems;
        for (auto& f : JsonFilesUnder(options.templatesDir, problems))
            todo.push_back({f, SceneFileKind::Template});
        for (auto& p : problems) {
            err << "error  " << p << "\n";
            ++failures;
        }
    } else {
        for (const std::string& f : files) {
            SceneFileKind kind = SceneFileKind::Either;
            std::error_code ec;
            for (auto& l : listed)
                if (fs::equivalent(f, l, ec)) kind = SceneFileKind::Scene;
            todo.push_back({f, kind});
        }
    }
    for (auto& [f, kind] : todo) {
        try {
            CheckSceneFile(f, options, kind);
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

std::string SuggestWord(const std::string& word, const std::vector<std::string>& candidates) {
    return scenefile::Suggest(word, candidates);
}

} // namespace sc
