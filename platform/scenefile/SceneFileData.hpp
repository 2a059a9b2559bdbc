// What a scene remembers of the files it was loaded from: the ids of its objects and
// assets, which assets are template roots (and their paths), which objects are the roots of
// template instances (and what the template made there), and the layers the file declared.
// Saving uses it to write the same ids and instances back; run reports use it to name
// templates.
#pragma once

#include "platform/core/Object.hpp"
#include "platform/core/Scene.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace sc {

namespace scenefile {
struct TemplateInstance;
}

class SceneFileData final : public SceneExtension {
public:
    explicit SceneFileData(Scene&) {}

    /// The file the scene was loaded from.
    std::string file;
    /// That file's text as it was read (or last saved): saving keeps its other top-level keys
    /// and the spelling of the numbers it leaves unchanged.
    std::string text;
    /// Where its templates were found: a save checks that what it writes loads again.
    std::filesystem::path templatesDir;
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

    /// Marks `root` as the root of a template instance the file placed.
    void SetInstance(const Object& root, std::shared_ptr<const scenefile::TemplateInstance> instance) {
        Put(instances_, root, std::move(instance));
    }
    /// What the template made under `root`, or null when `root` is no instance's root.
    const scenefile::TemplateInstance* InstanceOf(const Object& root) const {
        auto* p = Get(instances_, root);
        return p ? p->get() : nullptr;
    }

private:
    template <class V>
    struct Entry {
        std::weak_ptr<const Object> alive; // guards against a freed object's address being reused
        V value;
    };
    template <class V>
    using Table = std::unordered_map<const Object*, Entry<V>>;
    template <class V>
    static void Put(Table<V>& t, const Object& o, V v) {
        t[&o] = {o.weak_from_this(), std::move(v)};
    }
    template <class V>
    static const V* Get(const Table<V>& t, const Object& o) {
        auto it = t.find(&o);
        if (it == t.end() || it->second.alive.lock().get() != &o) return nullptr;
        return &it->second.value;
    }
    Table<std::string> ids_, templates_, fromTemplate_;
    Table<std::shared_ptr<const scenefile::TemplateInstance>> instances_;
};

} // namespace sc
