/*
 * Turns the shooter to the pointer, records a simulated flight of its projectile while the button
 * is held, and spawns and launches a real one on release. A press registers a callback that passes
 * each prediction copy to the same Launch the real shot uses. Predict, reached from the timed
 * routine and from AfterUpdate, runs the simulation and draws the recorded timeline, while
 * WatchStep holds the copy back until the lead steps are over. The pose and lead saved by Predict
 * decide whether a new preview is needed and which way the release fires.
 */
#include "prediction/Example/ProjectileShooter2D.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"
#include "platform/render/Camera.hpp"
#include "prediction/Example/PreviewSupport.hpp"
#include "prediction/PredictionSystem.hpp"
#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"

#include <cmath>

namespace sc {

void ProjectileShooter2D::Reflect(TypeBuilder<ProjectileShooter2D>& t) {
    t.Field("prefab", &ProjectileShooter2D::prefab)
        .Field("force", &ProjectileShooter2D::force)
        .Field("prediction", &ProjectileShooter2D::prediction)
        .Field("previewOnChange", &ProjectileShooter2D::previewOnChange)
        .Runtime("InstanceContainer", &ProjectileShooter2D::instanceContainer_);
}

void ProjectileShooter2D::Start() {
    instanceContainer_ = &SceneObject::Create("Projectiles Container").transform();
    StartRoutine(Procedure());
}

void ProjectileShooter2D::Update() {
    // The release fires the way the last preview of this hold showed; a tap, which showed
    // none, turns to the pointer and fires.
    const bool firesAsShown = Input::PointerReleased(Key) && !Input::PointerPressed(Key) && hasPreviewed_;
    // The rotation is written only when it differs. A press and release within one frame takes the
    // other branch.
    if (firesAsShown) {
        if (transform().rotation() != previewedRotation_) transform().SetRotation(previewedRotation_);
    } else {
        LookAtMouse();
    }
    if (Input::PointerPressed(Key)) {
        hasPreviewed_ = false;
        // A press whose release never came must not leave its copy registered.
        PredictionSystem::Record::Prefabs::Remove(timeline);
        timeline = PredictionSystem::Record::Prefabs::Add(
            prefab.Checked(), [self = Ref<ProjectileShooter2D>(this)](SceneObject& projectile) {
                // The callback holds a Ref instead of a bare pointer, so it does nothing once the
                // shooter is gone.
                ProjectileShooter2D* shooter = self.Get();
                if (!shooter) return;
                // There is no shot during the lead: the copy waits, switched off, for its end.
                if (shooter->inRun_ && shooter->lead_ > 0) {
                    projectile.SetActive(false);
                    shooter->pending_ = &projectile;
                    return;
                }
                shooter->Launch(projectile);
            });
    }
    // The registration ends before Shoot, but the pointer is kept, so the last recording stays
    // readable until the next press.
    if (Input::PointerReleased(Key)) PredictionSystem::Record::Prefabs::Remove(timeline);
    Shoot();
}

// Skips the run only while pose, lead and mirrored surroundings all match the last preview; one
// difference is enough to simulate again.
void ProjectileShooter2D::AfterUpdate() {
    if (!previewOnChange || !Input::PointerHeld(Key)) return;
    const Transform& t = transform();
    if (hasPreviewed_ && previewedPosition_ == t.position() && previewedRotation_ == t.rotation() &&
        lead_ == Time::StepsInNextFrame() && !PredictionSystem::ReachChanged())
        return;
    Predict();
}

void ProjectileShooter2D::OnDestroyed() {
    if (watching_) PredictionSystem::OnStep() -= {this, &ProjectileShooter2D::WatchStep};
    if (timeline) PredictionSystem::Record::Prefabs::Remove(timeline);
}

void ProjectileShooter2D::LookAtMouse() {
    Camera* camera = Camera::Primary();
    if (!camera)
        throw AbsentRefError("ProjectileShooter2D on '" + sceneObject().Path() +
                             "': the scene has no primary camera");
    const Vec2 pointer = Input::pointerPosition();
    const Vec3 point = camera->ScreenToWorld(Vec3{pointer.x, pointer.y, 0} + Vec3{0, 0, 1} * 10.0f);
    const Vec3 here = transform().position();
    // The factor turns radians into degrees: a pointer offset of (1, 1) gives about 0.785 radians,
    // so 45 degrees.
    const float angle = std::atan2(point.y - here.y, point.x - here.x) * 57.29578f;
    transform().SetRotation(Quat::AngleAxis(angle, Vec3{0, 0, 1}));
}

void ProjectileShooter2D::Shoot() {
    if (!Input::PointerReleased(Key)) return;
    prediction.line->SetPointCount(0);
    SceneObject& projectile = Spawn(prefab.Checked());
    projectile.transform().SetParent(instanceContainer_.Get(), true);
    Launch(projectile);
    TrajectoryPredictionDrawer::HideAll();
}

void ProjectileShooter2D::Launch(SceneObject& projectile) {
    Body2D& body = preview::BodyOf<Body2D>(projectile, *this);
    // A vector, not a point: the shooter's rotation and scale apply, its position does not.
    const Transform& self = transform();
    // Scale applies before rotation. With force (50, 3), unit scale and a quarter turn about z,
    // the push is (-3, 50).
    const Vec3 push =
        self.rotation() * Vec3::Scale(self.worldScale(), Vec3{force.vector.x, force.vector.y, 0});
    body.ApplyForce(Vec2{push.x, push.y}, force.Mode());
    projectile.transform().SetPose(self.position(), self.rotation());
}

void ProjectileShooter2D::Predict() {
    if (!Input::PointerHeld(Key) || Time::timeScale() <= 0) return;
    if (!PredictionSystem::Record::Prefabs::IsRegistered(timeline)) return;
    previewedPosition_ = transform().position();
    previewedRotation_ = transform().rotation();
    hasPreviewed_ = true;
    // Saved before the run because the callback and WatchStep both read it during Simulate. With
    // 40 iterations and a lead of 2, 42 steps run and drawing starts at entry 2.
    lead_ = Time::StepsInNextFrame();
    if (!watching_) {
        // Once for the shooter's life: subscribing copies the event's list.
        PredictionSystem::OnStep() += {this, &ProjectileShooter2D::WatchStep};
        watching_ = true;
    }
    inRun_ = true;
    try {
        PredictionSystem::Simulate(prediction.iterations + lead_);
    } catch (...) {
        // Cleared on failure too, or a later run started by another caller would be taken for this
        // shooter's.
        inRun_ = false;
        throw;
    }
    inRun_ = false;
    TrajectoryPredictionDrawer::ShowAll();
    preview::DrawPath(timeline.get(), prediction.line.Checked(), lead_);
}

void ProjectileShooter2D::WatchStep(int step) {
    if (!inRun_ || step != lead_) return;
    // The shot appears once the steps before the release are done, and leaves from there.
    if (SceneObject* copy = pending_.Get()) {
        pending_ = nullptr;
        copy->SetActive(true);
        Launch(*copy);
    }
}

// Waits before the first preview and reads the rate anew each round; a rate of 0 or below never
// gets past the wait.
Routine ProjectileShooter2D::Procedure() {
    for (;;) {
        co_await WaitSeconds{preview::WaitFor(prediction.rate)};
        Predict();
    }
}

} // namespace sc
