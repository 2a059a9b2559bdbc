#include "Scripts/Dead.hpp"

#include "Scripts/Support.hpp"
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
        .Field("player", &Dead::player);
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
    if (_rb.Get() && transform().position().y < 0) Scenes::Load(Scenes::Active().name());
}

void Dead::OnTriggerEntry(Collider& other) {
    SceneObject& enemy = other.sceneObject();
    if (!enemy.HasTag("Enemy")) return;
    DevLog::Line("Смерть поэта");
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
