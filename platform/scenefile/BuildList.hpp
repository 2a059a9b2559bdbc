// The build list: scenes/build.json names the game's scenes in build order (index 0 is the
// loader) and the file of each:
//     {"scenes": [{"name": "Loader", "file": "Loader.json"}, {"name": "Level 1", "file": "Level1.json"}]}
// Scene names are looked up in this list only; a name is never used as a path. Files are
// relative to the scenes folder and may not leave it.
#pragma once

#include "platform/core/Scene.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class Runner;

struct BuildListEntry {
    std::string name;
    std::string file; ///< Relative to the scenes folder.
};

class BuildList {
public:
    /// Reads `scenesDir`/build.json and checks that every listed file exists inside the
    /// folder. Throws SceneFileError.
    static BuildList Read(const std::filesystem::path& scenesDir);
    /// The same from the list's text; `shown` names it in messages.
    static BuildList FromText(std::string_view text, const std::filesystem::path& scenesDir,
                              const std::string& shown);

    const std::filesystem::path& scenesDir() const { return scenesDir_; }
    const std::vector<BuildListEntry>& entries() const { return entries_; }
    int size() const { return static_cast<int>(entries_.size()); }
    /// Build index of `name`, or -1.
    int IndexOf(std::string_view name) const;
    /// Path of entry `index`'s file (0 <= index < size()).
    std::filesystem::path FileOf(int index) const;
    /// Templates resolve in `scenesDir`/templates.
    SceneFileOptions Options() const;
    /// One build entry per scene; each builder reads its file afresh whenever the scene loads.
    std::vector<BuildEntry> MakeBuildEntries() const;
    /// Gives the runner this build list.
    void Install(Runner& runner) const;

private:
    std::filesystem::path scenesDir_;
    std::vector<BuildListEntry> entries_;
};

} // namespace sc
