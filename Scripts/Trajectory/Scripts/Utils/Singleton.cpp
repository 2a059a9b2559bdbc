/*
 * Backs the Singleton template with the parts that need no knowledge of T: a per-engine table of
 * registered instances, a search of the scenes and a readable type name. The template passes its
 * type as a type_index and its type test as a function pointer. The search only reports what it
 * finds; storing the result in the slot is left to the caller.
 */
#include "Scripts/Trajectory/Scripts/Utils/Singleton.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace sc::singleton_detail {

namespace {

class Registry final : public EngineSystem {
public:
    std::unordered_map<std::type_index, Ref<Behaviour>> slots;
};

// Active by the flags alone: during a scene's activation the objects further down have not
// been marked active yet, but they will be within the same activation.
bool ActiveByFlags(const SceneObject& g) {
    for (const SceneObject* p = &g; p; p = p->parentObject())
        if (p->IsDestroyed() || !p->activeFlag()) return false;
    const Scene* scene = g.scene();
    return scene && scene->isLoaded() && scene->activated();
}

// Checks only this object's own flag, since the parents were checked on the way down; an inactive
// object hides its whole subtree.
Behaviour* FindIn(const SceneObject& g, bool (*is)(const Behaviour&)) {
    if (g.IsDestroyed() || !g.activeFlag()) return nullptr;
    for (const auto& c : g.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && !b->IsDestroyed() && b->enabled() && is(*b)) return b;
    }
    for (const auto& child : g.children())
        if (Behaviour* b = FindIn(*child, is)) return b;
    return nullptr;
}

Behaviour* FindInScene(const Scene& scene, bool (*is)(const Behaviour&)) {
    for (const auto& root : scene.roots())
        if (ActiveByFlags(*root))
            if (Behaviour* b = FindIn(*root, is)) return b;
    return nullptr;
}

} // namespace

// An unseen type gets an empty handle on first access. The reference stays valid when other types
// are added, because unordered_map does not move its elements.
Ref<Behaviour>& RegisteredSlot(std::type_index type) {
    return Runner::Current().System<Registry>().slots[type];
}

Behaviour* FindInOpenScenes(bool (*is)(const Behaviour&)) {
    Runner& runner = Runner::Current();
    for (const auto& scene : runner.openScenes())
        if (Behaviour* b = FindInScene(*scene, is)) return b;
    return FindInScene(runner.persistentScene(), is);
}

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the name with malloc, hence std::free as the deleter. If it fails,
    // the raw type name is returned.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace sc::singleton_detail
