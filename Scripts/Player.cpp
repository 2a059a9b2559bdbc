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
#include "platform/physics/Physics.hpp"
#include "platform/tween/EngineTweens.hpp"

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
        // The interrupted pulse's tween stays frozen where it was; the new pulse takes over.
        if (_tweenerSCale) _tweenerSCale->Pause();
        StopRoutines();
        StartRoutine(Scaling(localscale));
        if (_tweenerSCale) _tweenerSCale->Play();
    });
}

void Player::Celebrate(Rgba color) {
    bestChain_ = std::max(bestChain_, multiplCount);
    const bool chain = multiplCount >= 2;
    Haptics::Pulse(runner(), chain ? HapticPulse::Chain : HapticPulse::Absorb);
    // The level's HUD and camera rig, when it has them: found at the absorption, as they
    // are optional.
    Runner& r = Runner::Current();
    if (auto* pop = r.FindFirstActive<NumberPop>()) pop->Pop(Myindex, color, transform().position());
    if (auto* rig = r.FindFirstActive<CameraFraming>())
        rig->Shake(chain ? 0.28f : 0.16f, chain ? 0.35f : 0.25f);
}

Routine Player::Scaling(Vec3 scale) {
    const Vec3 rest = scale + Vec3{1.2f, 1.2f, 1.2f};
    transform().SetLocalScale(_startColor * 0.9f);
    pulse_ = {true, Runner::Current().time.time, _startColor * 0.9f, scale};
    _tweenerSCale = TweenScale(*_pivotPlayer, rest * 1.2f, 0.25f);
    _tweenerSCale->SetEase(Ease::Flash);
    co_await WaitSeconds{0.25f};
    _tweenerSCale = TweenScale(*_pivotPlayer, rest, 0.25f);
    _tweenerSCale->SetEase(Ease::Flash);
    co_await WaitSeconds{0.25f};
    _startColor = transform().localScale();
    pulse_.running = false;
    co_await NextFrame{};
}

} // namespace sc
