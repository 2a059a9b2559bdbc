// Scene files: JSON descriptions of a scene's objects, loaded into a Scene and saved back.
//
// A scene file holds
//     {"layers": {"Ground": 8},                       named layers it uses (Layers::Define)
//      "materials": {"yellow": {"color": [1, 1, 0, 1]}},  shared assets, by id
//      "objects": [ ... ]}                             the root objects, in order
// and every object
//     {"id": "cube1", "name": "Cube", "tag": "Player", "layer": "Ground", "active": false,
//      "transform": {"position": [x, y, z], "rotation": [x, y, z, w] | "euler": [x, y, z],
//                    "scale": [x, y, z]},
//      "components": [{"type": "BoxCollider", "enabled": true, "size": [1, 1, 1]}],
//      "children": [ ... ]}
// Fields are the component's reflected scene fields by name, beside "type" and "enabled" or
// under "fields": {...} (needed when a field is itself named "type", "enabled" or "fields";
// the shape of run reports); fields left out keep the constructor's defaults. References are
// {"ref": "id"}, {"ref": "id", "component": "Type"} or {"template": "path.json"} (a file
// under the templates folder, holding {"materials": ..., "object": {...}}); scene events are
// lists of {"target": ref, "method": "Name", "arg": value}.
//
// An object may instead place a template file as a part of the scene, with what differs:
//     {"id": "player", "template": "parts/player_rig.json", "name": "Player",
//      "transform": {...}, "overrides": {"Aim": {"Movements": {"_force": 12}}, ...},
//      "components": [...], "children": [...]}
// (see SceneFileInstances.cpp). The template's ids are named "player/<id>" in the file.
//
// Loading refuses a bad file as a whole: one SceneFileError names the file, the line, the
// object path, the component and the field, and the scene keeps nothing of the file. Files
// are read strictly (platform/core/JsonRead.hpp): a key given twice in one object, a number
// past a double and lists and objects nested deeper than kMaxJsonDepth are errors. Objects nest
// at most kMaxObjectDepth levels of children, and templates refer to templates at most
// kMaxTemplateDepth files deep.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sc {

class Scene;

/// A scene, template or build-list file that cannot be used. what() is one line:
/// "file:line: object 'A/B', component T, field 'f': reason".
class SceneFileError : public std::runtime_error {
public:
    struct Where {
        Where(std::string f = {}, std::size_t l = 0) : file(std::move(f)), line(l) {}
        std::string file;
        std::size_t line;   ///< 0 when unknown.
        std::string object; ///< Object path, or empty.
        std::string component;
        std::string field;
    };
    SceneFileError(Where where, std::string reason, std::string note = {});

    const Where& where() const { return where_; }
    const std::string& reason() const { return reason_; }
    /// Where the file was used from ("used by scenes/level1.json:12"), or empty.
    const std::string& note() const { return note_; }

private:
    Where where_;
    std::string reason_;
    std::string note_;
};

/// The largest scene, template or build-list file read.
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t(16) << 20;
/// The most objects one scene load may build, template instances and the templates it names
/// included: a few templates that place each other several times would otherwise build
/// millions of objects from a few hundred bytes.
inline constexpr std::size_t kMaxSceneObjects = 20000;
/// The most components one scene load may build, in the same way.
inline constexpr std::size_t kMaxSceneComponents = 100000;
/// The deepest chain of children a scene or template file may build.
inline constexpr std::size_t kMaxObjectDepth = 100;
/// The longest chain of template files referring to template files.
inline constexpr std::size_t kMaxTemplateDepth = 16;

struct SceneFileOptions {
    /// Folder that {"template": path} references resolve in; a path never leaves it
    /// (absolute paths, "..", and links pointing outside are refused).
    std::filesystem::path templatesDir = "scenes/templates";
};

/// Fills `scene` from the scene file at `path`. `scene` must not be activated yet (the frame
/// loop activates it after building). Throws SceneFileError; `scene` then holds nothing the
/// call added. Also declares the file's layers (only when the load succeeds).
void LoadSceneFile(const std::filesystem::path& path, Scene& scene, const SceneFileOptions& options = {});
/// The same from text; `file` names it in messages.
void LoadSceneText(std::string_view text, const std::string& file, Scene& scene,
                   const SceneFileOptions& options = {});

/// `scene` as scene-file text: ids kept from the file it was loaded from (new ones made from
/// object paths where a reference needs one), fields only where they differ from the
/// constructor's defaults, template instances as instances with what differs from their
/// template. Loading the text gives the same scene.
std::string SaveSceneText(Scene& scene);
/// Writes SaveSceneText to `path`; throws std::runtime_error when it cannot.
void SaveSceneFile(Scene& scene, const std::filesystem::path& path);

/// What a file to check must be.
enum class SceneFileKind {
    Either,   ///< A template file when it holds an "object" (and no "objects"), else a scene.
    Scene,    ///< A scene file: what the build list names.
    Template, ///< A template file: what the templates folder holds.
};

/// Validates a scene file or a template file without keeping anything: throws SceneFileError
/// for the first problem. Needs a running engine.
void CheckSceneFile(const std::filesystem::path& path, const SceneFileOptions& options = {},
                    SceneFileKind kind = SceneFileKind::Either);
/// The same from text; `file` names it in messages (and, for a template, is its name).
void CheckSceneText(std::string_view text, const std::string& file, const SceneFileOptions& options = {},
                    SceneFileKind kind = SceneFileKind::Either);

} // namespace sc
