#include "Scripts/Player.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/Cube.hpp"
#include "Scripts/Explosion.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/NumberPop.hpp"
#include "Scripts/Support.hpp"
#include "Scripts/Uielements.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"

#include <algorithm>
#include <string>

namespace sc {

void Player::Reflect(TypeBuilder<Player>& t) {
    t.Field("_uielements", &Player::_uielements)
        .Field("_pivotPlayer", &Player::_pivotPlayer)
        .Runtime("Myindex", &Player::Myindex)
        .Field("sideofCube", &Player::sideofCube)
        .Field("last", &Player::last)
        .Field("effectCollision", &Player::effectCollision)
        .Field("_movem", &Player::_movem)
        .Field("myColor", &Player::myColor)
        .Field("_explosion", &Player::_explosion)
        .Runtime("_startColor", &Player::_startColor)
        .Runtime("multiplCount", &Player::multiplCount);
    t.Method("ResetmultCount", &Player::ResetmultCount)
        .Method("EffectPlay", &Player::EffectPlay)
        .Method("UpdateNumber", &Player::UpdateNumber);
}

void Player::Start() {
    Myindex = 1;
    // A finished level pauses the game; the next level's player cube lifts the pause.
    Time::SetTimeScale(1);
    // Holds a scale despite its name: the size from which Scaling takes its 0.9 starting point.
    _startColor = transform().localScale();
    UpdateNumber();
}

void Player::OnTriggerEntry(Collider& other) {
    // Equal numbers are the cube's business: it runs the absorption itself.
    Cube* cube = other.sceneObject().Get<Cube>();
    if (cube && cube->cubeTypes.Value != Myindex) cube->boxCollider->SetTrigger(false);
}

void Player::EffectPlay() {
    effectCollision->Play();
}

void Player::UpdateNumber() {
    const std::string digits = std::to_string(Myindex);
    for (auto& label : sideofCube)
        label->SetText(digits);
}

void Player::UpdateColor(Rgba color, Vec3 localscale) {
    RunToCompletion(*this, "UpdateColor", [&] {
        // First, so that a fault in the scene further on does not swallow the sound.
        Sound::Play(SoundCue::Absorb, AbsorbPitch(Myindex));
        _uielements->ShowUiText(multiplCount - 1);
        multiplCount += 1;
        effectCollision->SetStartColor({color.r, color.g, color.b, 1});
        effectCollision->Play();
        myColor->material().SetColor(color);
        UpdateNumber();
        Celebrate(color);
        // An interrupted pulse stops where it stands; the new one takes over from there.
        Scaling(localscale);
    });
}

void Player::Celebrate(Rgba color) {
    bestChain_ = std::max(bestChain_, multiplCount);
    const bool chain = multiplCount >= 2;
    Haptics::Pulse(runner(), chain ? HapticPulse::Chain : HapticPulse::Absorb);
    // The level's HUD and camera rig, when it has them: found at the absorption, as they
    // are optional.
    Runner& r = runner();
    if (auto* pop = r.FindFirstActive<NumberPop>()) pop->Pop(Myindex, color, transform().position());
    if (auto* rig = r.FindFirstActive<CameraFraming>())
        rig->Shake(chain ? 0.28f : 0.16f, chain ? 0.35f : 0.25f);
}

void Player::Scaling(Vec3 scale) {
    // The pivot grows from where it stands once this transform dropped (they may be one).
    transform().SetLocalScale(_startColor * 0.9f);
    _tweenerSCale.Start(_pivotPlayer->localScale(), scale + Vec3{1.2f, 1.2f, 1.2f});
}

void Player::OnPhysicsStep() {
    if (!_tweenerSCale.running()) return;
    Transform* pivot = _pivotPlayer.Get();
    if (!pivot) return;
    pivot->SetLocalScale(_tweenerSCale.Step(Time::fixedStep()));
    // Once settled, the scale it ends at is the base the next pulse shrinks from.
    if (!_tweenerSCale.running()) _startColor = transform().localScale();
}

} // namespace sc
