/*
 * Watches the gate's open state and turns it into a pulsing beam and a ground arrow. Start
 * resolves unset references, notes the beam's scale and hides both markers; Update compares the
 * gate with showing_ from the frame before, then works out the cube's speed from lastPlayer_ to
 * decide whether the arrow may show.
 */
#include "Scripts/GoalGuide.hpp"

#include "Scripts/Finish.hpp"
#include "Scripts/Player.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

namespace {
constexpr float kDegrees = 180.0f / 3.14159265f;
} // namespace

void GoalGuide::Reflect(TypeBuilder<GoalGuide>& t) {
    t.Field("_finish", &GoalGuide::_finish)
        .Field("beam", &GoalGuide::beam)
        .Field("arrow", &GoalGuide::arrow)
        .Field("closedLook", &GoalGuide::closedLook)
        .Field("player", &GoalGuide::player)
        .Field("arrowDistance", &GoalGuide::arrowDistance)
        .Field("arrowSlide", &GoalGuide::arrowSlide)
        .Field("restSpeed", &GoalGuide::restSpeed)
        .Runtime("showing", &GoalGuide::showing_);
}

void GoalGuide::Start() {
    if (!_finish) _finish = Get<Finish>();
    if (!player)
        if (Player* p = Runner::Current().FindFirstActive<Player>()) player = &p->transform();
    if (SceneObject* b = beam.Get()) {
        // Kept from before the first pulse: Update multiplies this fixed scale, so the pulses do
        // not pile up.
        beamScale_ = b->transform().localScale();
        b->SetActive(false);
    }
    if (SceneObject* a = arrow.Get()) {
        a->transform().SetParent(nullptr, true);
        // Comes after the detach: without a parent, local scale 1 is world scale 1.
        a->transform().SetLocalScale({1, 1, 1});
        a->SetActive(false);
    }
}

void GoalGuide::Update() {
    const Finish& gate = *_finish;
    // showing_ still holds the last frame's state here, so the closed look is switched off once,
    // on the frame that finds the gate open.
    if (gate.IsOpen() && !showing_)
        for (auto& g : closedLook)
            if (SceneObject* o = g.Get()) o->SetActive(false);
    showing_ = gate.IsOpen();
    const float t = Time::time();
    if (SceneObject* b = beam.Get()) {
        if (b->activeFlag() != showing_) b->SetActive(showing_);
        if (showing_) {
            // Breathes, so that it catches the eye in a still picture and in a moving one.
            const float k = 1.0f + 0.12f * std::sin(t * 5.0f);
            b->transform().SetLocalScale({beamScale_.x * k, beamScale_.y, beamScale_.z * k});
        }
    }
    SceneObject* a = arrow.Get();
    if (!a) return;
    const Transform* cube = player.Get();
    bool point = showing_ && cube && cube->sceneObject().activeInTree() && !Input::PointerHeld(0);
    Vec3 at{};
    if (point) {
        at = cube->position();
        // At rest: a cube in flight has somewhere to be, and the arrow would trail it.
        const float dt = Time::frameStep();
        // A frame step of 0 counts as standing still. A move of 0.004 in 0.02 s is speed 0.2, at
        // rest under the default 0.3.
        const float speed = dt > 0 ? Vec3::Distance(at, lastPlayer_) / dt : 0.0f;
        point = speed < restSpeed && at.y > 0;
    }
    // Stored after the speed is taken and also while the arrow is hidden, so that the next
    // distance spans a single frame.
    if (cube) lastPlayer_ = cube->position();
    if (a->activeFlag() != point) a->SetActive(point);
    if (!point) return;
    Vec3 way = transform().position() - at;
    way.y = 0;
    const float far = way.Length();
    // Too close for a direction; the division below would blow up.
    if (far < 1e-3f) return;
    way = way * (1.0f / far);
    // From beyond the cube's edge (it grows with its number) it slides out towards the gate
    // and back, never past the gate.
    const float edge = 0.5f * std::max(cube->worldScale().x, cube->worldScale().z);
    const float slide = arrowSlide * (0.5f + 0.5f * std::sin(t * 4.0f));
    // With a cube of scale 1 and the defaults, reach runs from 1.4 to 1.9; a gate 1.5 away caps it
    // at 1.2, and one 0.6 away leaves it at the edge, 0.5.
    const float reach = std::min(edge + arrowDistance + slide, std::max(far - 0.3f, edge));
    a->transform().SetPosition({at.x + way.x * reach, 0.06f, at.z + way.z * reach});
    // Pitch 90 lays the arrow flat; a gate along +z gives yaw 0, one along +x yaw 90.
    a->transform().SetRotation(Quat::FromEuler(90, std::atan2(way.x, way.z) * kDegrees, 0));
}

} // namespace sc
