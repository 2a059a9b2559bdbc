/*
 * Turns a pointer drag into one push. Update fixes the press point on the ball's plane, recomputes
 * `force` while `aiming` and hands it to PredictionManager; on release that force goes to the body
 * and the preview line is emptied.
 */
#include "Scripts/Trajectory/Scripts/BallLauncher.hpp"

#include "Scripts/Trajectory/Scripts/PredictionManager.hpp"
#include "platform/core/Input.hpp"
#include "platform/render/Camera.hpp"

#include <cmath>

namespace sc {

namespace {
constexpr int kPrimaryButton = 0;
/// Slower than this, the ball counts as at rest.
constexpr float kRestSpeed = 0.2f;
} // namespace

void BallLauncher::Reflect(TypeBuilder<BallLauncher>& t) {
    t.Field("ball", &BallLauncher::ball)
        .Required()
        .Field("subject", &BallLauncher::subject)
        .Required()
        .Field("forcePerUnit", &BallLauncher::forcePerUnit)
        .Field("lift", &BallLauncher::lift)
        .Field("maxForce", &BallLauncher::maxForce)
        .Field("myIndex", &BallLauncher::myIndex)
        .Runtime("aiming", &BallLauncher::aiming)
        .Runtime("pressPoint", &BallLauncher::pressPoint)
        .Runtime("force", &BallLauncher::force);
}

bool BallLauncher::PointOnPlane(Vec3& out) const {
    const Camera* camera = Camera::Primary();
    if (!camera) return false;
    const Ray ray = camera->ScreenRay(Input::pointerPosition());
    const float height = ball->position().y;
    // A ray almost parallel to the plane would divide by nearly zero; `out` is written only on
    // success.
    if (std::abs(ray.direction.y) < 1e-6f) return false;
    const float distance = (height - ray.origin.y) / ray.direction.y;
    if (distance <= 0) return false;
    out = ray.GetPoint(distance);
    return true;
}

Vec3 BallLauncher::PushFor(Vec3 from, Vec3 to) const {
    const Vec3 pull = Vec3{from.x - to.x, 0, from.z - to.z} * forcePerUnit;
    Vec3 push{pull.x, pull.Length() * lift, pull.z};
    // The whole vector is scaled, so the cap keeps the direction. With the defaults a 10-unit drag
    // gives 1500 across and 750 up, length about 1677, cut to about 1342 and 671.
    const float length = push.Length();
    if (length > maxForce) push = push * (maxForce / length);
    return push;
}

void BallLauncher::Update() {
    Body& body = *ball;
    // The plane test comes last, so `pressPoint` changes only for a press that finds the ball at
    // rest.
    if (Input::PointerPressed(kPrimaryButton) && body.velocity().Length() < kRestSpeed &&
        PointOnPlane(pressPoint)) {
        aiming = true;
        force = {};
    }
    if (!aiming) return;
    // When the pointer misses the plane, the last force stays and is what a release applies.
    if (Vec3 at; PointOnPlane(at)) force = PushFor(pressPoint, at);
    PredictionManager& manager = PredictionManager::instance();
    if (Input::PointerHeld(kPrimaryButton)) {
        manager.predict(*subject, body.position(), force, manager.maxIterations, myIndex);
    } else {
        aiming = false;
        body.ApplyForce(force);
        manager.predicReset();
    }
}

} // namespace sc
