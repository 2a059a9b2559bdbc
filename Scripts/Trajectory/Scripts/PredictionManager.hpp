// A second, simple path predictor that stands apart from the prediction module: the single
// PredictionManager takes over the stepping of 3D physics and previews a subject's flight by
// flying a throw-away copy of it through a physics scene of its own.
//
// Before its first frame the manager switches the automatic stepping of 3D physics off and
// designates two physics scenes:
// - `currentPhysicsScene`, the scene being played (the active one), which it advances by one
//   fixed step in every physics step from then on;
// - `predictionPhysicsScene`, a private scene named "Scene Simulation" that it creates and fills
//   with stripped copies of the played scene's static obstacles: every active object holding an
//   enabled collider and no rigid body above it becomes a root of that scene at the same world
//   pose and scale, carrying copies of its colliders and of its Bouncer, if it has one (so the
//   preview bounces as the real flight does). Nothing else is copied: a moving body, a renderer
//   or another behaviour takes no part in the preview.
//
// `predict` copies the subject into the active scene and moves the copy (the dummy) into the
// prediction scene, places it, pushes it, steps the prediction scene and draws the dummy's
// positions into `lineRenderer`. The dummy is removed at the end of the frame, so a second
// `predict` in the same frame flies the same dummy again, with the velocity the first one left.
//
// The stepping is handed back as it was when the manager goes, or when the scene it steps is
// unloaded while the manager stays (`keepAlive`): a scene loaded afterwards then runs on its
// own instead of standing still.
#pragma once

#include "Scripts/Trajectory/Scripts/Utils/Singleton.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"

namespace sc {

class PredictionManager : public Singleton<PredictionManager> {
    SC_COMPONENT(PredictionManager, Singleton<PredictionManager>)
public:
    static void Reflect(TypeBuilder<PredictionManager>& t);

    /// Name of the private scene the previews fly in.
    static constexpr const char* kSceneName = "Scene Simulation";

    /// The step count callers pass to `predict`; the manager itself does not read it.
    int maxIterations = 0;
    /// Advanced by one fixed step in every physics step while valid.
    PhysicsScene currentPhysicsScene;
    /// Stepped ahead by `predict`.
    PhysicsScene predictionPhysicsScene;
    /// The line that shows the predicted path.
    Ref<LineRenderer> lineRenderer;

    /// Previews the flight of `subject` (a scene object or template carrying a Body and a
    /// Simulated) from `currentPosition`, pushed by `force` (a continuous force over the first
    /// step): `iteration` fixed steps of the prediction scene, one line point after each.
    /// `myIndex` goes to the dummy's Simulated. Does nothing while either physics scene is not
    /// valid; a subject without a Body or a Simulated, or a missing line, is an error line.
    void predict(const SceneObject& subject, Vec3 currentPosition, Vec3 force, int iteration, int myIndex);
    /// Empties the line.
    void predicReset();

    void Start() override;
    void OnPhysicsStep() override;
    void OnDestroyed() override;

private:
    void Designate();
    void HandBackStepping();

    float _speed = -2;
    /// The throw-away copy of the subject; absent between predictions.
    Ref<SceneObject> dummy;

    bool steppingTaken_ = false;
    bool autoStepBefore_ = true;
    EventToken unloadSubscription_;
};

} // namespace sc
