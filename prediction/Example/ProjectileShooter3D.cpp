#include "prediction/Example/ProjectileShooter3D.hpp"

#include "platform/core/Input.hpp"
#include "prediction/Example/PreviewSupport.hpp"
#include "prediction/PredictionSystem.hpp"
#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"

namespace sc {

void ProjectileShooter3D::Reflect(TypeBuilder<ProjectileShooter3D>& t) {
    t.Runtime("forcePool", &ProjectileShooter3D::forcePool)
        .Field("prefab", &ProjectileShooter3D::prefab)
        .Field("force", &ProjectileShooter3D::force)
        .Field("prediction", &ProjectileShooter3D::prediction)
        .Runtime("InstanceContainer", &ProjectileShooter3D::instanceContainer_);
    t.Method("ResetLine", &ProjectileShooter3D::ResetLine);
}

void ProjectileShooter3D::ResetLine() {
    prediction.line->SetPositionCount(0);
}

void ProjectileShooter3D::Start() {
    // The 3D shooter fires nothing itself, so the container stays empty; it is made all the
    // same so that both shooters leave the same objects in a scene.
    instanceContainer_ = &SceneObject::Create("Projectiles Container").transform();
    StartRoutine(Procedure());
}

void ProjectileShooter3D::Update() {
    if (Input::PointerPressed(Key)) {
        // A press whose release never came (focus lost mid-drag) must not leave its copy
        // registered and launched by every later run.
        PredictionSystem::Record::Prefabs::Remove(timeline);
        timeline = PredictionSystem::Record::Prefabs::Add(
            prefab.Checked(), [self = Ref<ProjectileShooter3D>(this)](SceneObject& projectile) {
                if (ProjectileShooter3D* shooter = self.Get()) shooter->Launch(projectile);
            });
    }
    if (Input::PointerReleased(Key)) PredictionSystem::Record::Prefabs::Remove(timeline);
}

void ProjectileShooter3D::OnDestroyed() {
    // The registry keeps registrations until they are removed; one of a shooter that is gone
    // would be launched by every later run.
    if (timeline) PredictionSystem::Record::Prefabs::Remove(timeline);
}

void ProjectileShooter3D::Launch(SceneObject& projectile) {
    Rigidbody& body = preview::BodyOf<Rigidbody>(projectile, *this);
    body.ApplyForce(transform().forward() * forcePool, force.Mode());
    projectile.transform().SetPosition(transform().position());
}

void ProjectileShooter3D::Predict() {
    if (!Input::PointerHeld(Key)) return;
    PredictionSystem::Simulate(prediction.iterations);
    TrajectoryPredictionDrawer::ShowAll();
    preview::DrawPath(timeline.get(), prediction.line.Checked());
}

Routine ProjectileShooter3D::Procedure() {
    for (;;) {
        co_await WaitSeconds{preview::WaitFor(prediction.rate)};
        Predict();
    }
}

} // namespace sc
