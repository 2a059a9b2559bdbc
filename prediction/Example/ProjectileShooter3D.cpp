#include "prediction/Example/ProjectileShooter3D.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"
#include "prediction/Example/PreviewSupport.hpp"
#include "prediction/PredictionSystem.hpp"
#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"

namespace sc {

void ProjectileShooter3D::Reflect(TypeBuilder<ProjectileShooter3D>& t) {
    t.Runtime("forcePool", &ProjectileShooter3D::forcePool)
        .Field("prefab", &ProjectileShooter3D::prefab)
        .Field("force", &ProjectileShooter3D::force)
        .Field("prediction", &ProjectileShooter3D::prediction)
        .Field("launchFrom", &ProjectileShooter3D::launchFrom)
        .Field("previewOnChange", &ProjectileShooter3D::previewOnChange)
        .Field("horizon", &ProjectileShooter3D::horizon)
        .Field("pathLift", &ProjectileShooter3D::pathLift)
        .Runtime("InstanceContainer", &ProjectileShooter3D::instanceContainer_);
    t.Method("ResetLine", &ProjectileShooter3D::ResetLine);
}

void ProjectileShooter3D::ResetLine() {
    prediction.line->SetPointCount(0);
}

void ProjectileShooter3D::Start() {
    // The 3D shooter fires nothing itself, so the container stays empty; it is made all the
    // same so that both shooters leave the same objects in a scene.
    instanceContainer_ = &SceneObject::Create("Projectiles Container").transform();
    StartRoutine(Procedure());
}

void ProjectileShooter3D::Update() {
    // While game time stands still (a finished level's panel) the pointer aims at nothing.
    const bool running = Time::timeScale() > 0;
    if (Input::PointerPressed(Key)) {
        // A press whose release never came (focus lost mid-drag) must not leave its copy
        // registered and launched by every later run.
        PredictionSystem::Record::Prefabs::Remove(timeline);
        if (running) Register();
    } else if (running && Input::PointerHeld(Key) &&
               !PredictionSystem::Record::Prefabs::IsRegistered(timeline)) {
        // A hold that began while time stood still, or before this shooter started.
        Register();
    }
    if (Input::PointerReleased(Key)) PredictionSystem::Record::Prefabs::Remove(timeline);
}

void ProjectileShooter3D::Register() {
    hasPreviewed_ = false;
    timeline = PredictionSystem::Record::Prefabs::Add(
        prefab.Checked(), [self = Ref<ProjectileShooter3D>(this)](SceneObject& projectile) {
            if (ProjectileShooter3D* shooter = self.Get()) shooter->Launch(projectile);
        });
}

void ProjectileShooter3D::AfterUpdate() {
    if (!previewOnChange || !Input::PointerHeld(Key)) return;
    // Kept while neither the launch nor anything in the throw's way moved.
    if (hasPreviewed_ && previewed_ == CurrentInputs() && !PredictionSystem::ReachChanged()) return;
    Predict();
}

int ProjectileShooter3D::LeadNow() const {
    return launchFrom.Get() ? Time::StepsInNextFrame() : 0;
}

ProjectileShooter3D::LaunchInputs ProjectileShooter3D::CurrentInputs() const {
    LaunchInputs in;
    in.strength = forcePool;
    in.mode = force.Mode();
    // The steps before a release matter only while something moves in them: the source, or
    // something in the throw's reach. Otherwise every lead shows the same throw.
    const Body* from = launchFrom.Get();
    if (from && (!from->IsSleeping() || PredictionSystem::ReachMoving())) in.lead = LeadNow();
    in.position = transform().position();
    in.rotation = transform().rotation();
    if (const Body* source = launchFrom.Get()) {
        in.sourcePosition = source->position();
        in.sourceVelocity = source->velocity();
        in.sourceScale = source->transform().worldScale();
    }
    return in;
}

void ProjectileShooter3D::OnDestroyed() {
    if (watching_) PredictionSystem::OnStep() -= {this, &ProjectileShooter3D::WatchStep};
    // The registry keeps registrations until they are removed; one of a shooter that is gone
    // would be launched by every later run.
    if (timeline) PredictionSystem::Record::Prefabs::Remove(timeline);
}

void ProjectileShooter3D::Launch(SceneObject& projectile) {
    Body& body = preview::BodyOf<Body>(projectile, *this);
    projectileBody_ = &body;
    restingSteps_ = 0;
    pushPending_ = false;
    if (Body* source = launchFrom.Get()) {
        // The state the source starts its next step from, bit for bit, and its mass, which a
        // push in force or impulse mode is divided by; the push waits for the lead (WatchStep).
        source->SyncTransform();
        if (body.mass() != source->mass()) body.SetMass(source->mass());
        // Its contacts are worked out and solved where the source's are: the same pairs in the
        // same order, so that a tumble across the ground goes alike in both worlds.
        if (body.contactOrder() != source->contactOrder()) body.TakeContactOrderOf(*source);
        body.CopyStateFrom(*source);
        // And the contacts the source has (the ground it slides on, a box it pushes).
        PredictionSystem::Record::Prefabs::StandsFor(projectile, source->sceneObject());
    }
    // A run that another caller asked for has no release to wait for: the push comes at once.
    if (inRun_ && lead_ > 0)
        pushPending_ = true;
    else
        body.ApplyForce(transform().forward() * forcePool, force.Mode());
    // Moved only when it is not there already: a move teleports the body at the next step.
    const Vec3 at = transform().position();
    if (projectile.transform().position() != at) projectile.transform().SetPosition(at);
}

void ProjectileShooter3D::Predict() {
    if (!Input::PointerHeld(Key) || Time::timeScale() <= 0) return;
    if (!PredictionSystem::Record::Prefabs::IsRegistered(timeline)) return;
    previewed_ = CurrentInputs();
    hasPreviewed_ = true;
    lead_ = LeadNow();
    const int steps = (horizon.untilRest ? horizon.stepCap : prediction.iterations) + lead_;
    if (!watching_) {
        // Once for the shooter's life: subscribing copies the event's list.
        PredictionSystem::OnStep() += {this, &ProjectileShooter3D::WatchStep};
        watching_ = true;
    }
    inRun_ = true;
    try {
        PredictionSystem::Simulate(steps);
    } catch (...) {
        inRun_ = false;
        throw;
    }
    inRun_ = false;
    TrajectoryPredictionDrawer::ShowAll();
    preview::DrawPath(timeline.get(), prediction.line.Checked(), lead_, pathLift);
}

void ProjectileShooter3D::WatchStep(int step) {
    if (!inRun_) return; // a run that another caller asked for
    Body* body = projectileBody_.Get();
    if (pushPending_ && step == LeadSteps()) {
        // The release takes effect from the next step on, as the throw's own force does.
        pushPending_ = false;
        if (body) body->ApplyForce(transform().forward() * forcePool, force.Mode());
        return;
    }
    if (!horizon.untilRest || step <= LeadSteps()) return;
    if (!body || !body->sceneObject().activeInTree() || body->position().y < horizon.floor) {
        // The flight ended in the run (an enemy met) or left the level: nothing more to see.
        PredictionSystem::EndRun();
        return;
    }
    const bool still =
        body->velocity().Length() < horizon.restSpeed && body->angularVelocity().Length() < horizon.restSpeed;
    restingSteps_ = still ? restingSteps_ + 1 : 0;
    if (restingSteps_ >= horizon.restSteps) PredictionSystem::EndRun();
}

Routine ProjectileShooter3D::Procedure() {
    for (;;) {
        co_await WaitSeconds{preview::WaitFor(prediction.rate)};
        Predict();
    }
}

} // namespace sc
