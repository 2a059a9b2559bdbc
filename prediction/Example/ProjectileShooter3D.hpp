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

    /// Empties the previewed path (the line's point count goes to 0). The registration and
    /// the trajectory drawers are left as they are.
    void ResetLine();

    /// The recording of the last press; kept, ended, after the release.
    const std::shared_ptr<PredictionTimeline>& Timeline() const { return timeline; }
    /// The container made before the first frame.
    Transform* InstanceContainer() const { return instanceContainer_.Get(); }

    void Start() override;
    void Update() override;
    void OnDestroyed() override;

private:
    /// The recording's launch callback: pushes the projectile copy along the forward axis and
    /// puts it at this shooter's position.
    void Launch(SceneObject& projectile);
    void Predict();
    Routine Procedure();

    std::shared_ptr<PredictionTimeline> timeline;
    Ref<Transform> instanceContainer_;
};

} // namespace sc
