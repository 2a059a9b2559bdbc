// The 2D projectile shooter: turns to face the pointer, previews the flight of its projectile
// while the primary pointer button is held, and fires a copy of its template on release.
//
// The preview and the shot go through the same launch: the projectile is pushed with `force`
// (a vector in the shooter's own frame) and put at the shooter's position and rotation, so the
// fired projectile follows the preview as far as the 2D prediction scene mirrors the game.
// Fired projectiles are kept under the "Projectiles Container" made before the first frame.
//
// The shot leaves in the frame after the last preview, once that frame's fixed steps are done:
// the preview lets the world go on for those steps (LeadSteps) before its copy appears and is
// launched, so that what moves meanwhile (an earlier shot, a crate it knocked) is where the
// shot will meet it. On the release frame the shooter does not turn to the pointer when this
// hold showed a preview: the shot leaves the way the last preview showed it.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/render/Renderers.hpp"
#include "prediction/Data/PredictionTimeline.hpp"

#include <memory>

namespace sc {

class ProjectileShooter2D : public Behaviour {
    SC_COMPONENT(ProjectileShooter2D, Behaviour)
public:
    /// How the projectile is pushed: `vector` in the shooter's own frame (its rotation and
    /// scale apply), in `mode`.
    struct ForceData {
        Vec2 vector{50, 3};
        ForceMode2D mode = ForceMode2D::Impulse;

        ForceData() = default;
        ForceData(Vec2 v, ForceMode2D m) : vector(v), mode(m) {}

        Vec2 Vector() const { return vector; }
        ForceMode2D Mode() const { return mode; }

        void Fields(FieldVisitor& v) {
            SC_FIELD(v, vector);
            SC_FIELD(v, mode);
        }
    };

    /// Preview settings.
    struct PredictionProperty {
        /// Physics steps simulated per preview.
        int iterations = 40;
        /// Previews per second while the button is held; 0 draws none.
        int rate = 30;
        /// The line that shows the projectile's path.
        Ref<LineRenderer> line;

        int Iterations() const { return iterations; }
        int Rate() const { return rate; }
        LineRenderer* Line() const { return line.Get(); }

        void Fields(FieldVisitor& v) {
            SC_FIELD(v, iterations);
            SC_FIELD(v, rate);
            SC_FIELD(v, line);
        }
    };

    /// The button that drives the shooter: the primary pointer button.
    static constexpr int Key = 0;

    static void Reflect(TypeBuilder<ProjectileShooter2D>& t);

    /// The projectile's template (it must carry a 2D rigid body), the push and the preview
    /// settings: scene data, read-only in code.
    SceneObject* Prefab() const { return prefab.Get(); }
    const ForceData& Force() const { return force; }
    const PredictionProperty& Prediction() const { return prediction; }
    /// The recording of the last press; kept, ended, after the release.
    const std::shared_ptr<PredictionTimeline>& Timeline() const { return timeline; }
    /// Holds the fired projectiles.
    Transform* InstanceContainer() const { return instanceContainer_.Get(); }
    /// Entries of Timeline() before the shot leaves in the last preview: the fixed steps that
    /// its next frame was to run before the release is handled.
    int LeadSteps() const { return lead_; }

    /// Scene data, off by default: also preview in every frame in which the shooter turned or
    /// moved, the steps the next frame runs before a release changed, or something mirrored
    /// moved (an earlier shot, a crate it knocked: PredictionSystem::ReachChanged), not only at
    /// the rate, so that a release in the next frame fires what the path showed.
    bool previewOnChange = false;

    void Start() override;
    void Update() override;
    void AfterUpdate() override;
    void OnDestroyed() override;

private:
    /// Turns the shooter about the world z axis so that its x axis points at the pointer,
    /// seen on the plane 10 units in front of the primary camera.
    void LookAtMouse();
    /// On the release frame: clears the line, fires a copy of the template and hides every
    /// trajectory drawer.
    void Shoot();
    /// Used for the prediction copy and for the fired copy alike.
    void Launch(SceneObject& projectile);
    void Predict();
    Routine Procedure();
    /// Launches the copy once the lead is over.
    void WatchStep(int step);

    Ref<SceneObject> prefab;
    ForceData force;
    PredictionProperty prediction;
    std::shared_ptr<PredictionTimeline> timeline;
    Ref<Transform> instanceContainer_;
    // The shooter's pose and lead at the last preview of this hold, to tell whether the aim
    // changed since and to fire the way it showed.
    Vec3 previewedPosition_{};
    Quat previewedRotation_{};
    int lead_ = 0;
    bool hasPreviewed_ = false;
    // The copy of the run going on, waiting for the lead to be over.
    Ref<SceneObject> pending_{"projectile"};
    bool watching_ = false; // subscribed to the runs' steps
    bool inRun_ = false;    // the run going on is this shooter's
};

} // namespace sc
