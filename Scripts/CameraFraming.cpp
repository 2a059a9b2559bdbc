#include "Scripts/CameraFraming.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/Player.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sc {

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

/// For one direction of the view (across it, or up it): the least distance back from the
/// middle of what is framed at which every point lies inside, and what bounds the shift of the
/// camera along that direction: at a distance d every point stays inside while the shift lies
/// from lo - slope * d to hi + slope * d.
struct Fit {
    float distance;
    float lo, hi;
};

} // namespace

void CameraFraming::Reflect(TypeBuilder<CameraFraming>& t) {
    t.Field("target", &CameraFraming::target)
        .Field("goal", &CameraFraming::goal)
        .Field("pitch", &CameraFraming::pitch)
        .Field("yaw", &CameraFraming::yaw)
        .Field("margin", &CameraFraming::margin)
        .Field("radius", &CameraFraming::radius)
        .Field("minDistance", &CameraFraming::minDistance)
        .Field("maxDistance", &CameraFraming::maxDistance)
        .Field("settleTime", &CameraFraming::settleTime)
        .Runtime("_player", &CameraFraming::_player)
        .Runtime("_next", &CameraFraming::_next);
}

void CameraFraming::Start() {
    transform().SetRotation(Quat::FromEuler(pitch, yaw, 0));
    if (Transform* t = target.Get()) _player = t->sceneObject().Get<Player>();
    FindField();
    // The level opens on its framed view, not on a glide to it.
    _standing = FramedPosition();
    transform().SetPosition(_standing);
}

void CameraFraming::FindField() {
    // What the level is made of: every collider of its scene but the player's cube's own.
    const Transform* player = target.Get();
    std::vector<const SceneObject*> todo;
    for (SceneObject* root : sceneObject().scene()->RootObjects())
        todo.push_back(root);
    while (!todo.empty()) {
        const SceneObject* g = todo.back();
        todo.pop_back();
        if (player && g == &player->sceneObject()) continue;
        for (const Collider* c : g->GetAll<Collider>()) {
            const Bounds b = c->bounds();
            if (b.Size().x <= 0 && b.Size().z <= 0) continue;
            if (!hasField_) field_ = b;
            hasField_ = true;
            field_.min = {std::min(field_.min.x, b.min.x), std::min(field_.min.y, b.min.y),
                          std::min(field_.min.z, b.min.z)};
            field_.max = {std::max(field_.max.x, b.max.x), std::max(field_.max.y, b.max.y),
                          std::max(field_.max.z, b.max.z)};
        }
        for (const auto& child : g->children())
            todo.push_back(child.get());
    }
}

Cube* CameraFraming::NextCube() {
    const Player* player = _player.Get();
    if (!player) return nullptr;
    Cube* cached = _next.Get();
    if (_nextFor == player->Myindex && cached && cached->sceneObject().activeInTree()) return cached;
    // Looked up again only when the player's number moved on or the cube went.
    const int wanted = player->Myindex;
    _next = static_cast<Cube*>(Runner::Current().FindFirst([wanted](Behaviour& b) {
        const auto* c = dynamic_cast<const Cube*>(&b);
        return c && c->cubeTypes.Value == wanted;
    }));
    _nextFor = wanted;
    return _next.Get();
}

Vec3 CameraFraming::FramedPosition() {
    Vec3 points[3];
    int count = 0;
    const Transform* player = target.Get();
    if (player && player->sceneObject().activeInTree()) points[count++] = player->position();
    if (const Cube* next = NextCube()) points[count++] = next->transform().position();
    if (const Transform* g = goal.Get()) points[count++] = g->position();
    if (count == 0) return transform().position();

    const Camera* camera = Get<Camera>();
    const float fov = camera ? camera->fieldOfView() : 60.0f;
    const Vec2 vmin = camera ? camera->viewportMin() : Vec2{0, 0};
    const Vec2 vmax = camera ? camera->viewportMax() : Vec2{1, 1};
    const float aspect = (static_cast<float>(Screen::width()) * (vmax.x - vmin.x)) /
                         std::max(1.0f, static_cast<float>(Screen::height()) * (vmax.y - vmin.y));
    const float keep = std::clamp(1.0f - 2.0f * margin, 0.05f, 1.0f);
    const float slopeUp = std::tan(fov * 0.5f * kDegrees) * keep;
    const float slopeAcross = slopeUp * aspect;

    const Quat view = Quat::FromEuler(pitch, yaw, 0);
    const Vec3 across = view * Vec3::Right(), up = view * Vec3::Up(), along = view * Vec3::Forward();
    Vec3 origin{};
    for (int i = 0; i < count; ++i)
        origin = origin + points[i];
    origin = origin * (1.0f / static_cast<float>(count));

    // For one direction of the view: each point at (s, c) (across it and along the view from
    // the origin) stays inside while |s - shift| + radius <= slope * (c + distance).
    auto fit = [&](Vec3 side, float slope) {
        float reachLo = -1e9f, reachHi = 1e9f;
        for (int i = 0; i < count; ++i) {
            const Vec3 d = points[i] - origin;
            const float s = Vec3::Dot(d, side), c = Vec3::Dot(d, along);
            reachLo = std::max(reachLo, s + radius - slope * c);
            reachHi = std::min(reachHi, s - radius + slope * c);
        }
        return Fit{(reachLo - reachHi) / (2.0f * slope), reachLo, reachHi};
    };
    const Fit a = fit(across, slopeAcross), u = fit(up, slopeUp);
    const float distance = std::clamp(std::max(a.distance, u.distance), minDistance, maxDistance);
    // At that distance each direction may leave room to spare. Across, the shift halves it;
    // up the view, it goes where the view shows most of the field the cube plays on.
    const float lowAcross = a.lo - slopeAcross * distance, highAcross = a.hi + slopeAcross * distance;
    const float lowUp = u.lo - slopeUp * distance, highUp = u.hi + slopeUp * distance;
    const Vec3 base = origin + across * (0.5f * (lowAcross + highAcross)) - along * distance;
    if (lowUp > highUp) return base + up * (0.5f * (lowUp + highUp));
    return base + up * LeastWastedShift(base, up, lowUp, highUp, std::tan(fov * 0.5f * kDegrees));
}

float CameraFraming::LeastWastedShift(Vec3 base, Vec3 up, float lo, float hi, float slope) const {
    // Without a field to keep to, the farthest point goes to the top margin.
    if (!hasField_) return lo;
    const Quat view = Quat::FromEuler(pitch, yaw, 0);
    const Vec3 along = view * Vec3::Forward();
    Vec3 ahead{along.x, 0, along.z};
    if (ahead.Length() < 1e-4f) return lo;
    ahead = ahead * (1.0f / ahead.Length());
    // How far the field reaches along the view's heading.
    float nearest = 1e9f, farthest = -1e9f;
    for (float x : {field_.min.x, field_.max.x})
        for (float z : {field_.min.z, field_.max.z}) {
            const float d = Vec3::Dot({x, 0, z}, ahead);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    const Vec3 top = (view * Vec3{0, slope, 1}).Normalized(),
               bottom = (view * Vec3{0, -slope, 1}).Normalized();
    // Ground seen past the field's ends (or sky, for an edge that looks over the horizon).
    auto wasted = [&](float shift) {
        const Vec3 c = base + up * shift;
        auto reach = [&](Vec3 d) { return d.y < -1e-4f ? Vec3::Dot(c + d * (-c.y / d.y), ahead) : 1e9f; };
        return std::max(0.0f, reach(top) - farthest) + std::max(0.0f, nearest - reach(bottom));
    };
    constexpr int kTries = 24;
    float best = lo, least = wasted(lo);
    for (int i = 1; i <= kTries; ++i) {
        const float shift = lo + (hi - lo) * static_cast<float>(i) / kTries;
        const float w = wasted(shift);
        if (w < least - 1e-3f) {
            least = w;
            best = shift;
        }
    }
    return best;
}

bool CameraFraming::Holds() const {
    if (Input::PointerHeld(0)) return true; // an aim under way
    const Transform* player = target.Get();
    return player && (!player->sceneObject().activeInTree() || player->position().y < 0);
}

void CameraFraming::Shake(float strength, float seconds) {
    if (seconds <= 0 || strength <= 0) return;
    _shakeStrength = strength;
    _shakeTime = _shakeLeft = seconds;
}

void CameraFraming::AfterUpdate() {
    const float dt = Time::frameStep();
    if (dt <= 0) return; // game time stands still: so does the view
    if (!Holds()) {
        const Vec3 wanted = FramedPosition();
        const float k = settleTime > 0 ? 1.0f - std::exp(-dt / settleTime) : 1.0f;
        _standing = _standing + (wanted - _standing) * k;
    }
    // A shake waits while an aim is under way, as the view does: the press point and the drag
    // are read through the camera, and a jolting view would move the throw under the finger.
    if (Input::PointerHeld(0)) {
        transform().SetPosition(_standing + _jolt);
        return;
    }
    Vec3 jolt{};
    if (_shakeLeft > 0) {
        // A fixed wobble, not the game's random generator: a shake must not change what the
        // game draws from it next.
        _shakeLeft = std::max(0.0f, _shakeLeft - dt);
        _shakeClock += static_cast<double>(dt);
        const float fade = _shakeStrength * (_shakeLeft / _shakeTime);
        const float t = static_cast<float>(_shakeClock);
        jolt = transform().right() * (fade * std::sin(t * 71.0f)) +
               transform().up() * (fade * std::sin(t * 53.0f + 1.3f));
    }
    _jolt = jolt;
    transform().SetPosition(_standing + jolt);
}

} // namespace sc
