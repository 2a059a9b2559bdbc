/*
 * Holds a scene's root objects from building to unloading, and gives static access to the scenes
 * of the running engine. A scene owns its roots through shared pointers; AddRoot and DetachRoot
 * hand that ownership in and out. Roots may be added before Activate, which then refreshes them
 * one by one, and Unload destroys them and afterwards releases assets and extensions. The static
 * functions keep no state and pass everything on to Runner::Current(), which throws when no engine
 * runs.
 */
#include "platform/core/Scene.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <algorithm>

namespace sc {

namespace {
// Counts on across all runners of the process, so two scenes do not share a handle even when their
// runners differ.
std::uint64_t NextSceneHandle() {
    static std::uint64_t next = 1;
    return next++;
}
} // namespace

Scene::Scene(std::string name, int buildIndex, SceneOptions params)
    : name_(std::move(name)), buildIndex_(buildIndex), params_(params), handle_(NextSceneHandle()) {}

Scene::~Scene() {
    if (loaded_) Unload();
}

// A snapshot: the caller may add or remove roots while walking it, but the plain pointers keep no
// object alive.
std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        out.push_back(r.get());
    return out;
}

// A negative index or one past the end appends. With three roots, 1 inserts before the second,
// while 3 and -1 both append.
void Scene::AddRoot(std::shared_ptr<SceneObject> go, int index) {
    go->parent_ = nullptr;
    // Taken before the move below, which leaves `go` empty.
    SceneObject& ref = *go;
    if (index < 0 || index >= static_cast<int>(roots_.size()))
        roots_.push_back(std::move(go));
    else
        roots_.insert(roots_.begin() + index, std::move(go));
    ref.SetSceneRecursive(this);
}

// Hands the ownership to the caller, or null when the object is not a root here. The object's own
// scene pointer is left as it was.
std::shared_ptr<SceneObject> Scene::DetachRoot(SceneObject& go) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &go; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

int Scene::IndexOfRoot(const SceneObject& go) const {
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == &go) return static_cast<int>(i);
    return -1;
}

void Scene::MoveRoot(SceneObject& go, int index) {
    auto owned = DetachRoot(go);
    if (!owned) return;
    // Clamped after the detach, so the index is the final position: in A, B, C, D, moving A to 2
    // gives B, C, A, D, and 3 or more puts it last.
    index = std::clamp(index, 0, static_cast<int>(roots_.size()));
    roots_.insert(roots_.begin() + index, std::move(owned));
}

// A scene that outlived its runner has none and falls back to the current one, which throws if
// there is none; FindRunner gives null instead.
Runner& Scene::runner() const {
    return runner_ ? *runner_ : Runner::Current();
}

Runner* Scene::FindRunner() const {
    return runner_ ? runner_ : Runner::CurrentOrNull();
}

void Scene::Activate() {
    activated_ = true;
    // By index: a hook may add roots, which then activate on their own.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        // The copy keeps the root alive if its own hooks take it out of the scene.
        auto keep = roots_[i];
        keep->RefreshActivation();
    }
}

void Scene::Unload() {
    if (!loaded_) return;
    // Runs until the list is empty, so roots that destruction hooks add are destroyed too.
    while (!roots_.empty()) {
        auto keep = roots_.back();
        DestroyNow(keep.get());
        // DestroyNow detaches it; guard against an object that refused to go.
        if (!roots_.empty() && roots_.back() == keep) roots_.pop_back();
    }
    assets.clear();
    // Worlds go after the objects, whose components removed their bodies already.
    while (!extensions_.empty())
        extensions_.pop_back();
    loaded_ = false;
    activated_ = false;
}

// --- Scenes facade ---------------------------------------------------------------

Scene& Scenes::Active() {
    return Runner::Current().activeScene();
}
void Scenes::SetActive(Scene& s) {
    Runner::Current().SetActiveScene(s);
}
int Scenes::OpenCount() {
    return static_cast<int>(Runner::Current().openScenes().size());
}
Scene& Scenes::At(int index) {
    // A bad index throws std::out_of_range; a negative one becomes a huge unsigned value and does
    // too.
    return *Runner::Current().openScenes().at(static_cast<std::size_t>(index));
}

// With equal names the scene opened first wins. The persistent scene is not in this list and is
// not found.
Scene* Scenes::Find(std::string_view name) {
    for (auto& s : Runner::Current().openScenes())
        if (s->name() == name) return s.get();
    return nullptr;
}

int Scenes::BuildCount() {
    return static_cast<int>(Runner::Current().buildList().size());
}

std::string Scenes::BuildName(int index) {
    auto& list = Runner::Current().buildList();
    if (index < 0 || index >= static_cast<int>(list.size())) return {};
    return list[static_cast<std::size_t>(index)].name;
}

int Scenes::BuildIndexOf(std::string_view name) {
    auto& list = Runner::Current().buildList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
    return -1;
}

void Scenes::Load(int buildIndex) {
    Runner::Current().RequestLoad(buildIndex);
}

void Scenes::Load(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        DevLog::Error("Scene '" + std::string(name) + "' is not in the build list; staying in '" +
                      Active().name() + "'");
        return;
    }
    Runner::Current().RequestLoad(index);
}

Scene& Scenes::Create(std::string name, SceneOptions params) {
    return Runner::Current().CreateRuntimeScene(std::move(name), params);
}

void Scenes::MoveObject(SceneObject& go, Scene& scene) {
    if (go.parentObject() != nullptr) {
        DevLog::Error("MoveObject: '" + go.name() + "' is not a root object");
        return;
    }
    Scene* from = go.scene();
    // Without this the object would move to the end of its own scene's roots.
    if (from == &scene) return;
    std::shared_ptr<SceneObject> owned = from ? from->DetachRoot(go) : nullptr;
    if (!owned) return;
    scene.AddRoot(std::move(owned));
    // Needed after the move, as the two scenes may differ in whether they are activated.
    go.RefreshActivation();
}

EventToken Scenes::SubscribeUnloaded(Callback<Scene&> cb) {
    return Runner::Current().sceneUnloaded().Subscribe(std::move(cb));
}
void Scenes::UnsubscribeUnloaded(EventToken token) {
    Runner::Current().sceneUnloaded().Unsubscribe(token);
}

} // namespace sc
