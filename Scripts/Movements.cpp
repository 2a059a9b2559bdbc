#include "Scripts/Movements.hpp"

#include "Scripts/Support.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Camera.hpp"
#include "platform/tween/EngineTweens.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace sc {

namespace {
/// How far over the cube's top the previewed path is drawn, world units.
constexpr float kPathOverTop = 0.05f;
} // namespace

void Movements::Reflect(TypeBuilder<Movements>& t) {
    t.Field("_pivotPlayer", &Movements::_pivotPlayer)
        .Field("_longRotate", &Movements::_longRotate)
        .Field("_objectRoating", &Movements::_objectRoating)
        .Runtime("selected", &Movements::selected)
        .Field("_selectRaidus", &Movements::_selectRaidus)
        .Field("firePoint", &Movements::firePoint)
        .Field("ballPrefab", &Movements::ballPrefab)
        .Field("power", &Movements::power)
        .Field("powerIteration", &Movements::powerIteration)
        .Group("Components")
        .Field("_predictionShooter", &Movements::_predictionShooter)
        .Field("_centerPointTr", &Movements::_centerPointTr)
        .Field("_player", &Movements::_player)
        .Field("distSpawnTrail", &Movements::distSpawnTrail)
        .Field("_rigidbody", &Movements::_rigidbody)
        .Field("_mycollide", &Movements::_mycollide)
        .Field("prefab", &Movements::prefab)
        .Field("_force", &Movements::_force)
        .Field("yspawn", &Movements::yspawn)
        .Runtime("forcePool", &Movements::forcePool)
        .Field("maxforcePool", &Movements::maxforcePool)
        .Group("Timers")
        .Field("timedelete", &Movements::timedelete)
        .Field("timeSpawn", &Movements::timeSpawn)
        .Group("Coefficients")
        .Field("valuePool", &Movements::valuePool)
        .Field("jumpY", &Movements::jumpY)
        .Group("Dots")
        .Field("dots", &Movements::dots)
        .Field("CanvasDots", &Movements::CanvasDots)
        .Field("OffsetRotCanv", &Movements::OffsetRotCanv)
        .Field("coeffDotsY", &Movements::coeffDotsY)
        .Field("posFirstFromMe", &Movements::posFirstFromMe)
        .Group("DotsScale")
        .Field("chekingScale", &Movements::chekingScale)
        .Field("scaleRelativePrev", &Movements::scaleRelativePrev)
        .Runtime("scaleLine", &Movements::scaleLine)
        .Runtime("_scaleD", &Movements::_scaleD)
        .Runtime("lastTrailpos", &Movements::lastTrailpos)
        .Runtime("_startPos", &Movements::_startPos)
        .Runtime("_meshRenderer", &Movements::_meshRenderer)
        .Runtime("throws", &Movements::throws);
}

Vec3 Movements::TouchPos() const {
    Camera* cam = Camera::Primary();
    if (!cam) throw AbsentRefError(Describe(*this) + ": the scene has no primary camera");
    const Ray ray = cam->ScreenRay(Input::pointerPosition());
    // Plane y = 0. The sign of the distance is not checked: a ray pointing away from the
    // plane meets it behind the camera, and that point is what the drag then follows.
    float d = 0;
    if (std::fabs(ray.direction.y) >= 8.0f * std::numeric_limits<float>::denorm_min())
        d = -ray.origin.y / ray.direction.y;
    return ray.origin + ray.direction * d;
}

Vec3 Movements::CenterPont() const {
    return _mycollide->bounds().Center();
}

void Movements::Start() {
    StartRoutine(Linerend());
    _centerPointTr->SetPosition(CenterPont());
    scaleLine = _force;
}

Movements::Push Movements::Throw() const {
    return {firePoint->transform().forward() * (_force * forcePool), ForceMode::Force};
}

void Movements::FeedShooter() {
    ProjectileShooter3D& shooter = *_predictionShooter;
    const Push push = Throw();
    scaleLine = _force;
    shooter.forcePool = scaleLine * forcePool;
    shooter.force.mode = push.mode;
}

void Movements::Update() {
    // While game time stands still (a finished level's panel) the pointer aims and throws
    // nothing: the dots, the strength and the preview stay as they are.
    if (Time::timeScale() <= 0) return;
    // Press must come before Hold: when both apply in one frame, the drag is measured from the new
    // press point and starts at 0, which also clears the strength kept from the previous throw.
    if (Input::PointerPressed(0)) Press();
    if (Input::PointerHeld(0)) Hold();
    if (Input::PointerReleased(0)) Release();
}

void Movements::Press() {
    _selectRaidus->SetActive(true);
    _startPos = TouchPos();
    pressedAt_ = Input::pointerPosition();
    dragged_ = false;
    // A new throw starts from nothing: a press released in the same frame (no held frame
    // measured a drag) throws nothing, and never the last throw again.
    forcePool = 0;
    // The shooter launches along its own forward axis: it must face where the fire point does,
    // or the path it shows is not the throw's.
    const Vec3 along = _predictionShooter->transform().forward();
    const Vec3 aimed = firePoint->transform().forward();
    if (Vec3::Dot(along, aimed) < 0.99999f)
        throw std::runtime_error(Describe(*this) + ": the shooter '" +
                                 _predictionShooter->sceneObject().Path() +
                                 "' does not face along firePoint, so its preview would not show the throw");
}

void Movements::Hold() {
    selected = true;
    // Until the pointer moves, the touch point is the press point: a camera that follows the
    // cube moves the ground under a still finger, and that is no drag.
    dragged_ = dragged_ || Input::pointerPosition() != pressedAt_;
    const Vec3 touch = dragged_ ? TouchPos() : _startPos;
    const Vec3 r = _rigidbody->transform().position();
    const Vec3 o = transform().position();
    DevLog::Segment(_startPos, touch, Rgba::Black(), 1.0f);

    const float drag = Vec3::Distance(_startPos, touch);
    // The lower bound is tested first, so a negative maximum (a designer's slip) wins over 0.
    forcePool = drag * valuePool;
    if (forcePool < 0)
        forcePool = 0;
    else if (forcePool > maxforcePool)
        forcePool = maxforcePool;

    const Vec3 a{r.x + 1, o.y + 1, r.z - 1};
    transform().SetRotation(Quat::LookRotation(touch - a));
    // The launch points away from the drag.
    firePoint->transform().SetRotation(Quat::LookRotation(_startPos - touch));
    CanvasDots->SetRotation(Quat::LookRotation((touch - a).Normalized() + OffsetRotCanv));

    FeedShooter();
    _predictionShooter->prefab->transform().SetLocalScale(_pivotPlayer->localScale());
    // The cube grows with its number: the path rides over its top whatever its size, so that
    // a short throw's path is not lost inside the cube.
    const Bounds cube = _mycollide->bounds();
    _predictionShooter->pathLift.y = 0.5f * cube.Size().y + kPathOverTop;

    // The dots follow the raw drag, so they keep spreading once the strength is at its cap.
    // They start `posFirstFromMe` beyond the cube's edge along the drag: a short drag shows
    // them too, instead of hiding them all inside the cube.
    if (dots.empty()) return;
    const Quat q = Quat::LookRotation(touch - _startPos).Normalized();
    const Vec3 along = q * Vec3::Forward();
    const float edge = 0.5f * (std::fabs(along.x) * cube.Size().x + std::fabs(along.z) * cube.Size().z);
    const float first = drag > 0 ? edge + posFirstFromMe : 0.0f;
    const float step = drag / static_cast<float>(dots.size());
    const Vec3 center = _centerPointTr->position();
    for (std::size_t i = 0; i < dots.size(); ++i)
        dots[i]->SetPosition(center + q * Vec3{0, 0, first + step * static_cast<float>(i + 1)});
}

void Movements::Release() {
    _player->ResetmultCount();
    _selectRaidus->SetActive(false);
    _player->SetEnabled(true);
    _player->EffectPlay();
    // Pulled back in local space: the dots and the centre point share a parent.
    const Vec3 home = _centerPointTr->localPosition();
    for (auto& dot : dots) {
        dot->sceneObject().SetActive(true);
        TweenLocalPosition(*dot, home, 0.5f);
    }
    // A tap without a drag launches nothing (not even a push of zero, which would wake the
    // cube), and makes no sound or buzz of a throw, nor counts as one.
    if (forcePool > 0) {
        const Push push = Throw();
        _rigidbody->ApplyForce(push.vector, push.mode);
        Sound::Play(SoundCue::Throw);
        Haptics::Pulse(runner(), HapticPulse::Tap);
        ++throws;
    }
    _predictionShooter->ResetLine();
    SpinDecoration(1.0f);
}

void Movements::SpinDecoration(float seconds) {
    const float turn = Random::Range(0, 2) == 0 ? 100.0f : -100.0f;
    const Vec3 e = _objectRoating->euler();
    TweenLocalRotation(*_objectRoating, Vec3{e.x, e.y + turn, e.z}, seconds);
}

Routine Movements::Linerend() {
    for (;;) {
        const Vec3 here = transform().position();
        if (Vec3::Distance(lastTrailpos, here) >= distSpawnTrail) {
            SceneObject& mark = Spawn(*prefab);
            if (!_meshRenderer) _meshRenderer = sceneObject().GetAbove<MeshRenderer>();
            const Rgba c = _meshRenderer->MaterialColor();
            mark.transform().SetPosition(here);
            lastTrailpos = mark.transform().position();
            mark.transform().SetLocalEuler({90, 0, static_cast<float>(Random::Range(0, 180))});
            SpriteRenderer& sprite = MustGet<SpriteRenderer>(mark, *this, "the trail mark");
            TweenValue(
                sprite, [s = &sprite] { return s->color(); }, [s = &sprite](Rgba v) { s->SetColor(v); },
                Rgba{c.r, c.g, c.b, 0}, 4.0f);
        }
        co_await NextFrame{};
    }
}

Routine Movements::Rotating() {
    const float duration = Throw().vector.Length() * _longRotate;
    DevLog::Line(std::to_string(duration));
    SpinDecoration(duration);
    co_await NextFrame{};
}

} // namespace sc
