// What the app sets up in every engine (Runner) it makes, before the first scene loads: the
// pieces that join modules which cannot see each other.
#pragma once

#include <string>
#include <vector>

namespace sc {

class Runner;
class SceneObject;
struct Vec3;

/// Runs the prediction module's load-time preparation and gives the engine's mesh colliders
/// the renderer's meshes (without the render module they stay unit cubes).
void PrepareGameEngine(Runner& runner);

/// The mesh source PrepareGameEngine installs: the vertex positions of `mesh` in the renderer's
/// mesh library, or, for an empty name, of the mesh that `object`'s MeshRenderer draws. False
/// when there is no such mesh.
bool RendererMeshPoints(const SceneObject& object, const std::string& mesh, std::vector<Vec3>& out);

} // namespace sc
