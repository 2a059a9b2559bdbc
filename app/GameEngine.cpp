/*
 * Joins the physics module's mesh colliders to the renderer's mesh library and runs the prediction
 * set-up, once the given runner is known to be the current one. The installed lookup turns a mesh
 * name into vertex positions.
 */
#include "app/GameEngine.hpp"

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "prediction/PredictionSystem.hpp"

#include <stdexcept>

#if SC_HAVE_RENDER
#include "platform/render/Mesh.hpp"
#include "platform/render/Renderers.hpp"
#endif

namespace sc {

void PrepareGameEngine(Runner& runner) {
    // The facades below reach the running engine: this one, made last.
    if (&Runner::Current() != &runner)
        throw std::logic_error("PrepareGameEngine: the runner is not the running one");
    // Reached only past the check above, so a wrong runner throws before any of this set-up
    // happens.
    PredictionSystem::Initialize();
#if SC_HAVE_RENDER
    MeshCollider::SetMeshSource(&RendererMeshPoints);
#endif
}

bool RendererMeshPoints(const SceneObject& object, const std::string& mesh, std::vector<Vec3>& out) {
#if SC_HAVE_RENDER
    std::string name = mesh;
    if (name.empty()) {
        const MeshRenderer* renderer = object.Get<MeshRenderer>();
        if (!renderer) return false;
        name = renderer->mesh();
    }
    // The meshes of the runner the object's scene belongs to.
    const MeshLibrary& library =
        MeshLibrary::Of(object.scene() ? object.scene()->runner() : Runner::Current());
    const MeshData* data = library.Get(library.Find(name));
    if (!data) return false;
    // Written only once the mesh is found: a failed lookup leaves the caller's points as they
    // were.
    out = data->positions;
    return true;
#else
    static_cast<void>(object);
    static_cast<void>(mesh);
    static_cast<void>(out);
    return false;
#endif
}

} // namespace sc
