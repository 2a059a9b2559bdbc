#include "platform/scenefile/SceneFileComponents.hpp"

#include "platform/core/CoreComponents.hpp"
#include "platform/core/Reflect.hpp"

// The trigger relay needs the physics colliders; a build without physics leaves it out.
#if SC_SCENEFILE_WITH_PHYSICS
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/scenefile/TriggerEvent.hpp"
#endif

namespace sc {

void RegisterSceneFileComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_scenefile")) return;
    RegisterCoreComponents(types);
#if SC_SCENEFILE_WITH_PHYSICS
    RegisterPhysicsComponents(types);
    types.Add<TriggerEvent>();
#endif
}

} // namespace sc
