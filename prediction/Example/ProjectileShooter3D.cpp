#include "prediction/Example/ProjectileShooter3D.hpp"

namespace sc {

void ProjectileShooter3D::Reflect(TypeBuilder<ProjectileShooter3D>& t) {
    t.Field("forcePool", &ProjectileShooter3D::forcePool)
        .Field("prefab", &ProjectileShooter3D::prefab)
        .Field("prediction", &ProjectileShooter3D::prediction);
    t.Method("ResetLine", &ProjectileShooter3D::ResetLine);
}

void ProjectileShooter3D::ResetLine() {
    prediction.line->SetPositionCount(0);
}

SC_REGISTER_COMPONENT(ProjectileShooter3D)

} // namespace sc
