#include "Scripts/Trajectory/Scripts/PredictionManager.hpp"

#include "Scripts/Simulated.hpp"
#include "Scripts/Support.hpp"
#include "Scripts/Trajectory/Scripts/Bouncer.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/NumberText.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

namespace sc {

namespace {

// The shortest text that reads back as the same float.
std::string Number(float value) {
    return ShortestFloatText(value);
}

// The number the manager traces for every predicted step: the dummy's depth, nudged along its
// facing.
float TraceOf(const Transform& t) {
    const Vec3 ahead = t.forward() * 4.0f;
    const float nudge = ahead.Length() > 0.00001f ? ahead.Normalized().z : 0.0f;
    return t.position().z + nudge;
}

void CopyComponent(const Component& from, SceneObject& onto) {
    Component& made = onto.Add(from.Type());
    CopySceneFields(const_cast<Component&>(from), made, {});
}

// A stripped copy of one static obstacle, as a root of `into`.
void MirrorObstacle(const SceneObject& original, Scene& into) {
    SceneObject& copy = SceneObject::Create(original.name(), into);
    // Assembled while inactive, so that its static body is made once, with every field set.
    copy.SetActive(false);
    copy.SetTag(original.tag());
    copy.SetLayer(original.layer());
    const Transform& from = original.transform();
    copy.transform().SetPose(from.position(), from.rotation());
    copy.transform().SetLocalScale(from.worldScale());
    for (const Collider* c : original.GetAll<Collider>())
        if (c->enabled()) CopyComponent(*c, copy);
    if (const Bouncer* b = original.Get<Bouncer>(); b && b->enabled()) CopyComponent(*b, copy);
    copy.SetActive(true);
}

bool IsStaticObstacle(const SceneObject& g) {
    if (!g.activeInTree() || g.GetAbove<Body>()) return false;
    for (const Collider* c : g.GetAll<Collider>())
        if (c->enabled()) return true;
    return false;
}

void MirrorObstacles(const SceneObject& g, Scene& into) {
    if (!g.activeInTree()) return;
    if (IsStaticObstacle(g)) MirrorObstacle(g, into);
    for (const auto& child : g.children())
        MirrorObstacles(*child, into);
}

} // namespace

void PredictionManager::Reflect(TypeBuilder<PredictionManager>& t) {
    t.Field("maxIterations", &PredictionManager::maxIterations)
        .Field("lineRenderer", &PredictionManager::lineRenderer)
        .Field("_speed", &PredictionManager::_speed)
        .Runtime("dummy", &PredictionManager::dummy);
    t.Method("predicReset", &PredictionManager::predicReset);
}

void PredictionManager::Start() {
    // A duplicate removes its own object at the end of this frame: it takes nothing over.
    if (!isInstanceAlive() || &instance() != this) return;
    autoStepBefore_ = Physics::autoStep();
    Physics::SetAutoStep(false);
    steppingTaken_ = true;
    Designate();
}

void PredictionManager::Designate() {
    Scene& played = Scenes::Active();
    // Filled before it opens beside the played scene: the walk sees the played scene only.
    std::vector<SceneObject*> roots = played.RootObjects();
    Scene& simulation = Scenes::Create(kSceneName, SceneOptions{PrivatePhysics::Physics3D});
    for (SceneObject* root : roots)
        MirrorObstacles(*root, simulation);
    currentPhysicsScene = PhysicsOf(played);
    predictionPhysicsScene = PhysicsOf(simulation);

    Ref<PredictionManager> self(this);
    unloadSubscription_ = Scenes::SubscribeUnloaded([self](Scene&) {
        PredictionManager* manager = self.Get();
        if (manager && !manager->currentPhysicsScene.IsValid()) manager->HandBackStepping();
    });
}

void PredictionManager::HandBackStepping() {
    if (!steppingTaken_) return;
    steppingTaken_ = false;
    Physics::SetAutoStep(autoStepBefore_);
}

void PredictionManager::OnDestroyed() {
    HandBackStepping();
    if (unloadSubscription_) {
        Scenes::UnsubscribeUnloaded(unloadSubscription_);
        unloadSubscription_ = {};
    }
}

void PredictionManager::OnPhysicsStep() {
    if (currentPhysicsScene.IsValid()) currentPhysicsScene.Simulate(Time::fixedStep());
}

void PredictionManager::predict(const SceneObject& subject, Vec3 currentPosition, Vec3 force, int iteration,
                                int myIndex) {
    if (!currentPhysicsScene.IsValid()) return;
    if (!predictionPhysicsScene.IsValid()) return;
    if (!subject.Get<Body>() || !subject.Get<Simulated>()) {
        DevLog::Error(Describe(*this) + ": cannot predict '" + subject.Path() +
                      "', which needs a Body and a Simulated");
        return;
    }
    LineRenderer* line = lineRenderer.Get();
    if (!line) {
        DevLog::Error(Describe(*this) + ": reference 'lineRenderer' (LineRenderer) is " +
                      (lineRenderer.IsUnset() ? "not set" : "destroyed") + ": no line to predict into");
        return;
    }

    if (!dummy) {
        SceneObject& copy = Spawn(subject);
        dummy = &copy;
        copy.Get<Simulated>()->Lastindex = myIndex;
        Scenes::MoveObject(copy, *predictionPhysicsScene.scene());
        // A template may be kept inactive; its copy must take part to fly.
        if (!copy.activeFlag()) copy.SetActive(true);
    }
    // Held for the whole run: a hook of the prediction scene may destroy the dummy meanwhile.
    const auto keep = std::static_pointer_cast<SceneObject>(dummy->shared_from_this());
    Transform& t = keep->transform();
    t.SetPosition(currentPosition);
    if (Body* body = keep->Get<Body>()) body->ApplyForce(force);

    const int steps = std::max(iteration, 0);
    line->SetPointCount(0);
    line->SetPointCount(steps);
    const float step = Time::fixedStep();
    for (int i = 0; i < steps; ++i) {
        predictionPhysicsScene.Simulate(step);
        line->SetPoint(i, t.position());
        DevLog::Line(Number(TraceOf(t)));
    }
    Destroy(keep.get());
}

void PredictionManager::predicReset() {
    lineRenderer->SetPointCount(0);
}

} // namespace sc
