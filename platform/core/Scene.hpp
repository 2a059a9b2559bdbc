// Scenes and the scene list.
//
// A scene owns its root objects and the per-scene state of engine modules (its physics
// worlds) as extensions. Loading a scene (by build index or by name) replaces every open
// scene, run-time ones included, except objects marked to survive loads; it happens at the
// end of the frame, and the last request of a frame wins. The new scene is built before the
// old ones go, so a scene that fails to build leaves the game where it was.
#pragma once

#include "platform/core/Event.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace sc {

class SceneObject;
class Object;
class Runner;

enum class PrivatePhysics { None = 0, Physics2D = 1, Physics3D = 2 };

struct SceneOptions {
    PrivatePhysics privatePhysics = PrivatePhysics::None;
};

/// Per-scene state of an engine module (a physics world). Destroyed with its scene, after
/// the scene's objects.
class SceneExtension {
public:
    virtual ~SceneExtension() = default;
};

class Scene : public std::enable_shared_from_this<Scene> {
public:
    Scene(std::string name, int buildIndex, SceneOptions params = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// Index in the build list, or -1 for scenes created at run time.
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    /// The runner that made this scene: what its objects and components belong to, so that
    /// engine code reaches the right one without asking which is running. A scene made by hand
    /// (a file checked or loaded aside) belongs to the running one.
    Runner& runner() const;
    /// As runner(), or null when the scene was made by hand and no runner is running.
    Runner* FindRunner() const;
    std::uint64_t handle() const { return handle_; }
    /// None for game scenes (stepped by the frame loop); 2D or 3D for scenes whose physics
    /// advances only when its physics-scene handle is stepped.
    PrivatePhysics privatePhysics() const { return params_.privatePhysics; }

    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    std::vector<SceneObject*> RootObjects() const;
    int rootCount() const { return static_cast<int>(roots_.size()); }

    /// The module state of type T, made on first use.
    template <class T>
    T& Extension() {
        if (auto* e = FindExtension<T>()) return *e;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        extensions_.push_back({std::type_index(typeid(T)), std::move(owned)});
        return ref;
    }
    template <class T>
    T* FindExtension() const {
        for (auto& e : extensions_)
            if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.ext.get());
        return nullptr;
    }

    /// Shared assets of the scene (materials declared in its file); kept while it is open.
    std::vector<std::shared_ptr<Object>> assets;

    // Engine internals.
    void AddRoot(std::shared_ptr<SceneObject> go, int index = -1);
    std::shared_ptr<SceneObject> DetachRoot(SceneObject& go);
    int IndexOfRoot(const SceneObject& go) const;
    void MoveRoot(SceneObject& go, int index);
    /// Runs the activation hooks of every root (after a load built the scene).
    void Activate();
    /// Destroys every object now and marks the scene unloaded.
    void Unload();
    bool activated() const { return activated_; }
    /// Set by the runner that makes the scene (and cleared when it goes).
    void SetRunner(Runner* runner) { runner_ = runner; }

private:
    struct Ext {
        std::type_index type;
        std::unique_ptr<SceneExtension> ext;
    };
    std::string name_;
    int buildIndex_;
    SceneOptions params_;
    std::uint64_t handle_;
    bool loaded_ = true;
    bool activated_ = false;
    Runner* runner_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> roots_;
    std::vector<Ext> extensions_;
};

/// One entry of the build list: a name and what fills a fresh scene. A builder reports
/// failure by throwing; the scene is then dropped and nothing of it is loaded.
struct BuildEntry {
    std::string name;
    std::function<void(Scene&)> build;
};

/// The running engine's scenes: the active one, the open ones and the build list.
class Scenes {
public:
    static Scene& Active();
    static void SetActive(Scene& s);
    /// Open scenes (game and run-time ones; not the survive-loads holder).
    static int OpenCount();
    static Scene& At(int index);
    static Scene* Find(std::string_view name);
    /// Number of scenes in the build list.
    static int BuildCount();
    static std::string BuildName(int index);
    /// Build index of `name` in the list, or -1.
    static int BuildIndexOf(std::string_view name);

    /// At the end of the frame, replaces every open scene with build scene `index`.
    /// An index outside the list is an error line and changes nothing.
    static void Load(int buildIndex);
    /// The same by name; a name that is not in the build list is an error line.
    static void Load(std::string_view name);
    /// A new empty scene, open at once beside the others.
    static Scene& Create(std::string name, SceneOptions params = {});
    /// Moves a root object (with its subtree and its bodies) into `scene`.
    static void MoveObject(SceneObject& go, Scene& scene);

    /// Called for every scene that unloads, in subscription order, until unsubscribed with
    /// the token (or the running engine goes).
    static EventToken SubscribeUnloaded(Callback<Scene&> cb);
    static void UnsubscribeUnloaded(EventToken token);
};

} // namespace sc
