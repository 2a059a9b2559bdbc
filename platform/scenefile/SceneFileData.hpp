// What a scene remembers of the files it was loaded from: the ids of its objects and
// assets, which assets are template roots (and their paths), and the layers the file
// declared. Saving uses it to write the same ids back; run reports use it to name templates.
#pragma once

#include "platform/core/Object.hpp"
#include "platform/core/Scene.hpp"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace sc {

class SceneFileData final : public SceneExtension {
public:
    explicit SceneFileData(Scene&) {}

    /// The file the scene was loaded from.
    std::string file;
    /// Layers the file declared, by name.
    std::map<std::string, int> layers;

    void SetId(const Object& o, std::string id) { Put(ids_, o, std::move(id)); }
    /// The id `o` had in the file, or null.
    const std::string* IdOf(const Object& o) const { return Get(ids_, o); }

    /// Marks `root` as the root of the template file `path` (relative to the templates folder).
    void SetTemplate(const Object& root, std::string path) { Put(templates_, root, std::move(path)); }
    /// The template path of a template root, or null.
    const std::string* TemplateOf(const Object& o) const { return Get(templates_, o); }

    /// Marks an asset as declared by a template file (saving the scene leaves it out).
    void MarkFromTemplate(const Object& asset) { Put(fromTemplate_, asset, {}); }
    bool IsFromTemplate(const Object& asset) const { return Get(fromTemplate_, asset) != nullptr; }

private:
    struct Entry {
        std::weak_ptr<const Object> alive; // guards against a freed object's address being reused
        std::string value;
    };
    using Table = std::unordered_map<const Object*, Entry>;
    static void Put(Table& t, const Object& o, std::string v) { t[&o] = {o.weak_from_this(), std::move(v)}; }
    static const std::string* Get(const Table& t, const Object& o) {
        auto it = t.find(&o);
        if (it == t.end() || it->second.alive.lock().get() != &o) return nullptr;
        return &it->second.value;
    }
    Table ids_, templates_, fromTemplate_;
};

} // namespace sc
