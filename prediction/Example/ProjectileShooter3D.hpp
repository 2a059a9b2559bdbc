// The 3D projectile shooter: previews the flight of a launch with the trajectory
// prediction. The launch controller drives it through its launch inputs: it writes the
// strength into forcePool while the player drags, scales the template in prefab, and wipes
// the drawn path with ResetLine after the throw.
#pragma once

#include "platform/core/GameObject.hpp"
#include "platform/render/Renderers.hpp"

namespace sc {

class ProjectileShooter3D : public Behaviour {
    SC_COMPONENT(ProjectileShooter3D, Behaviour)
public:
    /// Preview settings.
    struct PredictionProperty {
        /// Physics steps simulated per preview.
        int iterations = 40;
        /// Previews per second while the button is held.
        int rate = 30;
        /// The line that shows the projectile's path.
        Ref<LineRenderer> line{"line"};

        int Iterations() const { return iterations; }
        int Rate() const { return rate; }
        LineRenderer* Line() const { return line.Get(); }

        void Fields(FieldVisitor& v) {
            SC_FIELD(v, iterations);
            SC_FIELD(v, rate);
            SC_FIELD(v, line);
        }
    };

    static void Reflect(TypeBuilder<ProjectileShooter3D>& t);

    /// Strength of the previewed launch along this shooter's forward axis; keeps its last
    /// value until the next write.
    float forcePool = 0;
    /// The projectile's template; it must carry a 3D rigid body.
    Ref<GameObject> prefab{"prefab"};
    PredictionProperty prediction;

    /// Empties the previewed path (the line's point count goes to 0).
    void ResetLine();
};

} // namespace sc
