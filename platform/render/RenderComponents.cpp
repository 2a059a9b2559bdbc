/*
 * Adds the scene's drawable components, the camera and the material asset type to a type registry,
 * after the core components.
 */
#include "platform/render/RenderComponents.hpp"

#include "platform/core/CoreComponents.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MergedMeshGroup.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"

namespace sc {

void RegisterRenderComponents(TypeRegistry& types) {
    // When BeginModule returns false nothing is added, the core registration included.
    if (!types.BeginModule("sc_render")) return;
    RegisterCoreComponents(types);
    types.Add<Renderer>();
    types.Add<MeshRenderer>();
    types.Add<SpriteRenderer>();
    types.Add<LineRenderer>();
    types.Add<Camera>();
    types.Add<ParticleEffect>();
    types.Add<MergedMeshGroup>();
    types.AddAsset<Material>();
}

} // namespace sc
