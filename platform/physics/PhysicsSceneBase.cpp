// PhysicsSceneOf<D>, for PhysicsScene and PhysicsScene2D. See PhysicsSceneBase.hpp.
#include "platform/physics/PhysicsSceneBase.hpp"

#include "platform/physics/SceneWorld.hpp"

namespace sc {

using physics_detail::SceneWorld;

template <class D>
PhysicsSceneOf<D>::PhysicsSceneOf(Scene& scene) : scene_(scene.weak_from_this()), set_(true) {}

template <class D>
Scene* PhysicsSceneOf<D>::scene() const {
    // The locked pointer is dropped as this returns, so the result does not keep the scene alive.
    return scene_.lock().get();
}

template <class D>
bool PhysicsSceneOf<D>::IsValid() const {
    auto s = scene_.lock();
    return set_ && s && s->isLoaded();
}

template <class D>
SceneWorld<D>* PhysicsSceneOf<D>::FindWorld() const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return nullptr;
    return s->template FindExtension<SceneWorld<D>>();
}

template <class D>
SceneWorld<D>* PhysicsSceneOf<D>::MakeWorld() const {
    auto s = scene_.lock();
    if (!set_ || !s || !s->isLoaded()) return nullptr;
    return &s->template Extension<SceneWorld<D>>();
}

template <class D>
bool PhysicsSceneOf<D>::Simulate(float step) {
    // Negated so that a NaN step fails here too, before a world is made for it.
    if (!(step > 0)) return false;
    auto* w = MakeWorld();
    return w && w->Step(step);
}

template <class D>
void PhysicsSceneOf<D>::HoldWriteBack(bool hold) {
    // Looks the world up without making one, so a scene that has none stays that way and the hold
    // has no effect.
    if (auto* w = FindWorld()) w->HoldWriteBack(hold);
}

template <class D>
std::size_t PhysicsSceneOf<D>::BodyCount() const {
    auto* w = FindWorld();
    return w ? w->world.BodyCount() : 0;
}

// The template's members are defined in this file, so a further dimension needs its own line here
// and in the header.
template class PhysicsSceneOf<physics::Dim3>;
template class PhysicsSceneOf<physics::Dim2>;

} // namespace sc
