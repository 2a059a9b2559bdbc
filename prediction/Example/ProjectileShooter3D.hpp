// The 3D projectile shooter: previews the flight of a launch with the trajectory prediction.
//
// While the primary pointer button is held, a stepped routine runs a prediction at `rate`
// previews per second: the recording resets a copy of the template in `prefab` and this
// shooter launches it with forcePool along its own forward axis, and the recorded path goes
// into `prediction.line`. The shooter never fires anything itself. The launch controller
// drives it through its launch inputs: it writes the strength into forcePool while the player
// drags, scales the template in prefab, fires the player's cube on release and wipes the
// drawn path with ResetLine.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"
#include "prediction/Data/PredictionTimeline.hpp"

#include <memory>

namespace sc {

class ProjectileShooter3D : public Behaviour {
    SC_COMPONENT(ProjectileShooter3D, Behaviour)
public:
    /// How the previewed projectile is pushed. Only `mode` is used: the direction is the
    /// shooter's forward axis and the strength forcePool.
    struct ForceData {
        Vec3 vector{};
        ForceMode mode = ForceMode::VelocityChange;

        ForceData() = default;
        /// The third component is 0.
        ForceData(Vec2 v, ForceMode m) : vector{v.x, v.y, 0}, mode(m) {}

        Vec3 Vector() const { return vector; }
        ForceMode Mode() const { return mode; }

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

    /// How far a preview looks. By default `prediction.iterations` steps; `untilRest` runs on
    /// until the projectile comes to rest (slower than `restSpeed` for `restSteps` steps in a
    /// row), falls below `floor` (it left the level) or `stepCap` steps are done.
    struct Horizon {
        bool untilRest = false;
        int stepCap = 300;
        float floor = -2.0f;
        float restSpeed = 0.05f;
        int restSteps = 5;

        void Fields(FieldVisitor& v) {
            SC_FIELD(v, untilRest);
            SC_FIELD(v, stepCap);
            SC_FIELD(v, floor);
            SC_FIELD(v, restSpeed);
            SC_FIELD(v, restSteps);
        }
    };

    /// The button that drives the shooter: the primary pointer button.
    static constexpr int Key = 0;

    static void Reflect(TypeBuilder<ProjectileShooter3D>& t);

    /// Strength of the previewed launch along this shooter's forward axis; keeps its last
    /// value until the next write, and each preview reads it afresh.
    float forcePool = 0;
    /// The projectile's template; it must carry a 3D rigid body.
    Ref<SceneObject> prefab;
    ForceData force;
    PredictionProperty prediction;
    /// Scene data, none by default: the body that the projectile stands for (the cube that is
    /// thrown). When set, every preview shows a release in the next frame: the projectile takes
    /// that body's present state and mass, goes on with it for the fixed steps that the next
    /// frame runs before its release is handled (none, one or more, as the frame loop's
    /// accumulator stands: Time::StepsInNextFrame) and is launched then; the path and
    /// Timeline()'s entries from LeadSteps() on are the throw's. So a throw from a sliding cube is
    /// previewed as it will go, whatever the frame rate. Without it the projectile starts from
    /// rest and is launched at once.
    Ref<Body> launchFrom;
    /// Scene data, off by default: also preview in every frame in which the launch changed
    /// (the strength, the shooter's pose, the motion of launchFrom, the steps the next frame
    /// runs before a release) or something in the throw's way moved (a patroller, a box still
    /// rolling: PredictionSystem::ReachChanged), not only at the rate, so that a release in the
    /// next frame throws what the path showed.
    bool previewOnChange = false;
    Horizon horizon;
    /// Scene data, zero by default: added to every point of the drawn path (the timeline keeps
    /// the projectile's own positions). Lifting the path over the top of the thrown cube keeps
    /// the cube from hiding it.
    Vec3 pathLift{};

    /// Empties the previewed path (the line's point count goes to 0). The registration and
    /// the trajectory drawers are left as they are.
    void ResetLine();

    /// One preview now, as the routine makes them (nothing unless the pointer is held and a
    /// registration stands). For tools and benchmarks that time a preview.
    void PreviewNow() { Predict(); }

    /// Entries of Timeline() before the launch in the last preview: with launchFrom, the fixed
    /// steps its next frame was to run before the release; else 0.
    int LeadSteps() const { return lead_; }

    /// The recording of the last press; kept, ended, after the release.
    const std::shared_ptr<PredictionTimeline>& Timeline() const { return timeline; }
    /// The container made before the first frame.
    Transform* InstanceContainer() const { return instanceContainer_.Get(); }

    void Start() override;
    void Update() override;
    void AfterUpdate() override;
    void OnDestroyed() override;

private:
    /// What a preview was launched with, to tell whether the launch changed since.
    struct LaunchInputs {
        float strength = 0;
        ForceMode mode = ForceMode::Force;
        int lead = 0;
        Vec3 position{}, sourcePosition{}, sourceVelocity{}, sourceScale{};
        Quat rotation{};
        bool operator==(const LaunchInputs&) const = default;
    };
    /// The lead a preview made now would take.
    int LeadNow() const;
    LaunchInputs CurrentInputs() const;
    void Register();
    /// Ends the run once the projectile rests or has left the level (the longer horizon).
    void WatchStep(int step);
    /// The recording's launch callback: pushes the projectile copy along the forward axis and
    /// puts it at this shooter's position.
    void Launch(SceneObject& projectile);
    void Predict();
    Routine Procedure();

    std::shared_ptr<PredictionTimeline> timeline;
    Ref<Transform> instanceContainer_;
    Ref<Body> projectileBody_{"projectile"}; // the copy launched by the current run
    LaunchInputs previewed_;
    bool hasPreviewed_ = false;
    int lead_ = 0; // of the last preview
    int restingSteps_ = 0;
    bool pushPending_ = false;
    bool watching_ = false; // subscribed to the runs' steps
    bool inRun_ = false;    // the run going on is this shooter's
};

} // namespace sc
