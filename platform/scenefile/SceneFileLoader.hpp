// Loading scene files into a scene, private to platform/scenefile.
//
// Loading runs in two passes per file: the first makes every object and component (so ids
// exist before anything refers to them), the second reads the component fields and resolves
// references. Objects go into the scene as they are made but the scene is not activated, so
// no hook runs; on any error the objects made so far are destroyed and nothing else (assets,
// ids, layers) has been handed over yet.
#pragma once

#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/SceneFileText.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sc::scenefile {

struct TemplateInstance;

/// One file being read (a scene file, a template file, or one instance of a template): its
/// ids and what its second pass still has to read.
struct FileScope {
    const ParsedFile* file = nullptr;
    /// An instance's ids stay its own: the file that places it names them "<instance id>/<id>".
    bool instance = false;
    std::map<std::string, Object*, std::less<>> ids;      // objects
    std::map<std::string, Object*, std::less<>> assetIds; // materials
    std::vector<std::pair<const Object*, std::string>> idList;
    std::map<std::string, int> layers;
    struct PendingComponent {
        Component* component;
        const Json* node;
        std::string pointer;
        std::string objectPath;
        bool inlineFields; ///< Beside "type" and "enabled", which the reader then skips.
        std::string note;  ///< For messages: the template an override changes, or empty.
    };
    struct PendingAsset {
        Object* asset;
        const AssetTypeInfo* type;
        const Json* node;
        std::string pointer;
        std::string id;
    };
    /// A template placed by this file: its own fields are read before this file's overrides.
    struct PendingInstance {
        std::unique_ptr<FileScope> scope;
        std::shared_ptr<TemplateInstance> record;
        /// The file that places it and where, for a "template used by file:line" note; the
        /// line is found only when a message needs it.
        const ParsedFile* usedIn;
        std::string pointer;
    };
    std::vector<PendingComponent> components;
    std::vector<PendingAsset> assets;
    std::vector<PendingInstance> instances;
    std::vector<PendingComponent> overrides;      ///< Fields this file changes on template components.
    std::map<const Object*, std::string> idOwner; // for "used twice" messages
};

class Loader {
public:
    Loader(Scene& scene, const SceneFileOptions& options);
    ~Loader();

    void LoadFile(const ParsedFile& file);
    SceneObject& LoadTemplateFile(const ParsedFile& file, const std::string& relPath);
    void Commit(const std::string& file);
    void Rollback();
    /// Refuses placements that load but cannot work (SceneFilePlacement.cpp): an object with
    /// a body or collider whose scale is 0 or negative on an axis, an object placed beyond
    /// kMaxPosition. Throws SceneFileError naming the file and line that gave the value.
    void CheckPlacements();

private:
    /// A template file found inside the templates folder.
    struct TemplatePath {
        std::string key;   ///< Canonical path: the same file however it was named.
        std::string rel;   ///< Relative to the templates folder, links resolved.
        std::string shown; ///< As messages show it.
        std::filesystem::path full;
    };
    /// A template file read for placing instances: parsed once, its materials and layers
    /// made once and shared by all its instances.
    struct PartFile {
        ParsedFile file;
        std::map<std::string, Object*, std::less<>> assetIds;
        std::map<std::string, int> layers;
    };

    void ReadLayers(FileScope& scope, const Json& root);
    void ReadMaterials(FileScope& scope, const Json& root, bool fromTemplate);
    void ReadAssetFields(FileScope& scope);
    std::shared_ptr<SceneObject> BuildObject(FileScope& scope, const Json& j, const std::string& pointer,
                                             SceneObject* parent, const std::string& parentPath,
                                             bool detached);
    /// id, tag, layer and active flag.
    void ReadObjectFlags(FileScope& scope, const Json& j, const std::string& pointer, SceneObject& go,
                         const std::string& path);
    /// Sets what `j` (in `file`) gives of the placement; what it leaves out stays as it is.
    void ReadTransform(const Json& j, const std::string& pointer, Transform& tr, const ParsedFile& file);
    /// Makes the component and attaches it; its fields are read in the second pass.
    Component& BuildComponent(FileScope& scope, const Json& cj, const std::string& ptr, SceneObject& go,
                              const std::string& path);
    void AddId(FileScope& scope, const Json& id, const std::string& pointer, Object& o,
               const std::string& path);
    void AddId(FileScope& scope, const std::string& id, const std::string& pointer, Object& o,
               const std::string& path);
    void ReadFields(FileScope& scope);
    Object* Resolve(FileScope& scope, const Json& spec, const char* targetType, const std::string& pointer,
                    const std::string& field);
    TemplatePath FindTemplate(const std::string& rel, const std::string& pointer, const std::string& field);
    SceneObject& Template(FileScope& from, const std::string& rel, const std::string& pointer,
                          const std::string& field);
    int LayerOf(FileScope& scope, const Json& j, const std::string& pointer);

    // Template instances (SceneFileInstances.cpp).
    std::shared_ptr<SceneObject> BuildInstance(FileScope& scope, const Json& j, const std::string& pointer,
                                               SceneObject* parent, const std::string& parentPath,
                                               bool detached);
    const PartFile& ReadPartFile(const TemplatePath& where);
    void ReadOverrides(FileScope& scope, const Json& j, const std::string& pointer, TemplateInstance& record,
                       const std::string& instancePath, const std::string& shown, bool detached);
    void ReadInstanceFields(FileScope::PendingInstance& pending);

    // The budget of objects and components per scene (SceneFileBudget.cpp).
public:
    /// What a file or a template builds.
    struct BuildSize {
        std::uint64_t objects = 0;
        std::uint64_t components = 0;
    };

private:
    /// Counts one more object (or component) built; faults once the scene holds more than
    /// the budget allows.
    void CountBuilt(const std::string& pointer, bool component = false);
    /// Faults before placing the template at `where` when what it builds would take the scene
    /// past the budget, with the count and the chain of templates that builds most.
    void CheckBudget(const TemplatePath& where, const std::string& pointer);
    /// Faults before building a file's objects (a list, or one object) when they would take
    /// the scene past the budget.
    void CheckFileBudget(const Json& objects, const std::string& pointer, bool list);
    /// Templates an object places, by canonical path: how many times, and what each builds.
    struct Placement {
        std::uint64_t times = 0;
        BuildSize each;
    };
    using Placements = std::map<std::string, Placement>;
    /// What `node` builds, its instances' templates included (counted from the files,
    /// without building anything; saturating).
    BuildSize CountObjects(const Json& node, std::size_t depth, Placements& placed);
    /// The placed template that builds most (its key, and how many times it is placed).
    std::string Heaviest(const Placements& placed, std::string& key, std::uint64_t& times);
    /// What one instance of the template builds.
    BuildSize CountTemplate(const TemplatePath& where, std::size_t depth);
    /// "parts/a.json -> 4 x parts/b.json -> ...": the placements that build most.
    std::string HeaviestChain(const std::string& key);

    Scene& scene_;
    SceneFileOptions options_;
    std::vector<std::shared_ptr<SceneObject>> roots_; // added to the scene
    std::vector<std::shared_ptr<Object>> assets_;     // handed to the scene on commit
    std::vector<std::pair<const Object*, std::string>> ids_;
    std::vector<std::pair<const Object*, std::string>> templatePaths_;
    std::vector<const Object*> fromTemplate_;
    std::vector<std::pair<const Object*, std::shared_ptr<TemplateInstance>>> instances_;
    std::map<std::string, int> layers_;
    std::map<std::string, SceneObject*> templates_; // by canonical path
    /// Template paths found so far, as the files name them: each is looked up on the disk once.
    std::map<std::string, TemplatePath> found_;
    std::map<std::string, std::unique_ptr<PartFile>> partFiles_; // by canonical path
    /// Template files being read, outermost first: a file met again here includes itself.
    std::vector<TemplatePath> templateStack_;
    /// Objects and components built so far by this load.
    BuildSize built_;
    /// Where a transform's scale and position were last given, for CheckPlacements.
    struct GivenAt {
        const ParsedFile* file = nullptr;
        std::string pointer;
    };
    std::unordered_map<const Transform*, GivenAt> scaleAt_, positionAt_;
    /// Template files read for their objects (not as parts), kept while the load lasts so
    /// that what was given in them can still be told.
    std::vector<std::unique_ptr<ParsedFile>> templateFiles_;
    /// What each template file builds, by canonical path.
    struct TemplateCount {
        std::string rel;
        BuildSize size{1, 0};
        std::string heaviest; ///< The placed template that builds most of it, or empty.
        std::uint64_t times = 0;
        bool counting = false;
    };
    std::map<std::string, TemplateCount> counts_;
};

} // namespace sc::scenefile
