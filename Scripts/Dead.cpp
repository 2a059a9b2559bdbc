#include "Scripts/Dead.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/FailBanner.hpp"
#include "Scripts/Support.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/tween/EngineTweens.hpp"

namespace sc {

void Dead::Reflect(TypeBuilder<Dead>& t) {
    t.Field("_splineMover", &Dead::_splineMover)
        .Field("_rb", &Dead::_rb)
        .Field("_mycoolide", &Dead::_mycoolide)
        .Field("canvasDead", &Dead::canvasDead)
        .Field("_explosion", &Dead::_explosion)
        .Field("player", &Dead::player)
        .Field("_retryBeat", &Dead::_retryBeat)
        .Runtime("_fell", &Dead::_fell);
    t.Method("DeadPlayer", &Dead::DeadPlayer).Method("ResetLevel", &Dead::ResetLevel);
}

bool Dead::GroundBelow() {
    const int reach = Layers::Number("Ground");
    if (reach < 0 && !_reportedNoLayer) {
        // Without the layer every frame is a frame without ground; say why, once.
        _reportedNoLayer = true;
        DevLog::Error(Describe(*this) +
                      ": the scene declares no layer \"Ground\"; the ground test finds nothing");
    }
    const Vec3 from = GroundRayOrigin(transform().position());
    return reach > 0 && Physics::RayCast(from, Vec3{0, -1, 0}, static_cast<float>(reach));
}

void Dead::OnPhysicsStep() {
    Body* rb = _rb.Get();
    if (!rb || GroundBelow()) return;
    rb->SetConstraints(BodyConstraints::None);
    rb->ApplyForce(kFallForce);
    DevLog::Line("down");
}

void Dead::Update() {
    if (!_rb.Get() && !GroundBelow()) {
        _splineMover->SetEnabled(false);
        Transform& t = transform();
        TweenHeight(t, t.position().y - 3.0f, 0.5f);
        DevLog::Line("down");
    }
    if (_rb.Get() && transform().position().y < 0 && !_fell) {
        _fell = true;
        Failed("Fell off!", 0);
        StartRoutine(RetryAfterBeat());
    }
}

void Dead::Failed(const char* what, float shake) {
    // Found when needed: the banner and the rig are the level's, and a scene without them
    // (a demo, a test) ends its attempts all the same.
    Runner& r = Runner::Current();
    if (auto* banner = r.FindFirstActive<FailBanner>()) banner->Show(what);
    if (auto* rig = r.FindFirstActive<CameraFraming>(); rig && shake > 0) rig->Shake(shake, 0.45f);
    Haptics::Pulse(runner(), HapticPulse::Failure);
}

Routine Dead::RetryAfterBeat() {
    // Bound to this behaviour: a restart in the beat (the R button) takes the retry with it.
    co_await WaitSeconds{_retryBeat};
    Scenes::Load(Scenes::Active().name());
}

void Dead::OnTriggerEntry(Collider& other) {
    SceneObject& enemy = other.sceneObject();
    if (!enemy.HasTag("Enemy")) return;
    DevLog::Line("Смерть поэта");
    Failed("Boom!", 0.5f);
    _explosion->ExplosionStart();
    sceneObject().SetActive(false);
    enemy.SetActive(false);
}

void Dead::DeadPlayer() {
    _explosion->ExplosionStart();
}

void Dead::ResetLevel() {
    Scenes::Load(Scenes::Active().name());
}

} // namespace sc
