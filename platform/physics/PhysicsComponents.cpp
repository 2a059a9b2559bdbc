/*
 * Puts the core types and then the 3D and 2D body and collider types into a registry, as one
 * module.
 */
#include "platform/physics/PhysicsComponents.hpp"

#include "platform/core/CoreComponents.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

namespace sc {

void RegisterPhysicsComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_physics")) return;
    // Runs after the module check, so a turned-away call adds no types.
    RegisterCoreComponents(types);
    types.Add<Body>();
    types.Add<Collider>();
    types.Add<BoxCollider>();
    types.Add<SphereCollider>();
    types.Add<CapsuleCollider>();
    types.Add<MeshCollider>();
    types.Add<Body2D>();
    types.Add<Collider2D>();
    types.Add<BoxCollider2D>();
    types.Add<CircleCollider2D>();
    types.Add<PolygonCollider2D>();
}

} // namespace sc
