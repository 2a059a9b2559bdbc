#include "Scripts/PreviewThrow.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/PreviewCube.hpp"
#include "platform/core/Runner.hpp"
#include "platform/tween/Ease.hpp"
#include "prediction/PredictionSystem.hpp"

#include <cmath>

namespace sc {

namespace {

// What the last run found, kept with the running engine for the game to read after a run.
struct ThrowOutcome final : EngineSystem {
    PreviewThrow::Outcome outcome;
};

PreviewThrow::Outcome& Kept() {
    return Runner::Current().System<ThrowOutcome>().outcome;
}

// The player's size pulse: two tweens of this length, each started a frame after the wait
// before it ended.
constexpr float kPulseHalf = 0.25f;

// Frames until a wait of `seconds` is over, at one frame of `dt`.
int FramesFor(float seconds, float dt) {
    return dt > 0 ? static_cast<int>(std::ceil(seconds / dt - 1e-4f)) : 1;
}

} // namespace

void PreviewThrow::Reflect(TypeBuilder<PreviewThrow>& t) {
    t.Runtime("number", &PreviewThrow::number);
}

const PreviewThrow::Outcome& PreviewThrow::LastOutcome() {
    return Kept();
}

void PreviewThrow::OnCreate() {
    inPreview_ = PredictionSystem::Clone::Flag();
    body_ = Get<Body>();
}

void PreviewThrow::OnPredictionBegin() {
    if (!inPreview_) return;
    step_ = 0;
    pulsing_ = false;
    // Looked up once a run: the ground test runs every step.
    groundReach_ = Layers::Number("Ground");
    if (Scene* scene = sceneObject().scene()) world_ = PhysicsOf(*scene);
    Outcome& kept = Kept();
    kept.firstAbsorbed = nullptr;
    kept.firstAbsorbedStep = -1;
    kept.absorptions = 0;
    if (!player_) player_ = Runner::Current().FindFirstActive<Player>();
    const Player* player = player_.Get();
    if (!player) return;
    number = player->Myindex;
    base_ = player->BaseScale();
    // The player's size, and a pulse still running carried on from where it is now (the
    // player's pulse scales the player's own transform: its pivot is the player itself).
    transform().SetLocalScale(player->transform().worldScale());
    if (const Player::SizePulse& pulse = player->Pulse(); pulse.running) {
        const float dt = Time::frameStep() > 0 ? Time::frameStep() : Time::fixedStep();
        const double elapsed = Runner::Current().time.time - pulse.start;
        StartPulse(pulse.from, pulse.parentScale, static_cast<int>(std::lround(elapsed / dt)));
    }
    if (Body* body = body_.Get())
        if (const Body* own = player->Get<Body>()) body->SetConstraints(own->constraints());
}

void PreviewThrow::OnPhysicsStep() {
    if (!inPreview_) return;
    ++step_;
    FallingRule();
    if (pulsing_) {
        ++pulseFrames_;
        transform().SetLocalScale(PulseScale(pulseFrames_));
        // The player stores its new base when the pulse's second wait is over.
        if (pulseFrames_ >= 2 * FramesFor(kPulseHalf, Time::fixedStep())) {
            base_ = pulseRest_;
            pulsing_ = false;
        }
    }
}

// The player's cube, without ground under it, loses its constraints and is pulled down; the
// ground test is a ray down from its position + (1, 1, 1), as long as the layer number of
// "Ground". Here the ray is cast in the prediction world, where the clones stand for the game's
// colliders.
void PreviewThrow::FallingRule() {
    Body* body = body_.Get();
    if (!body) return;
    RayHit hit;
    const Vec3 from = transform().position() + Vec3{1, 1, 1};
    if (groundReach_ > 0 && world_.RayCast(from, Vec3{0, -1, 0}, hit, static_cast<float>(groundReach_)))
        return;
    body->SetConstraints(BodyConstraints::None);
    body->ApplyForce({0, -50, 0});
}

void PreviewThrow::OnTriggerEntry(Collider& other) {
    if (!inPreview_) return;
    SceneObject& g = other.sceneObject();
    // An enemy ends the flight where it is met.
    if (g.HasTag("Enemy")) {
        sceneObject().SetActive(false);
        return;
    }
    // A cube of another number turns solid, as the player's own trigger step makes it.
    if (const PreviewCube* cube = g.Get<PreviewCube>(); cube && cube->number != number)
        if (BoxCollider* box = g.Get<BoxCollider>()) box->SetTrigger(false);
}

void PreviewThrow::Absorbed(Vec3 parentScale, Cube* cube) {
    number += 1;
    Outcome& kept = Kept();
    if (kept.absorptions++ == 0) {
        kept.firstAbsorbed = cube;
        kept.firstAbsorbedStep = step_;
    }
    // The pulse starts at once from 0.9 × the stored base, as the player's does.
    StartPulse(base_ * 0.9f, parentScale, 0);
}

void PreviewThrow::StartPulse(Vec3 from, Vec3 parentScale, int frames) {
    pulsing_ = true;
    pulseFrames_ = frames;
    pulseFrom_ = from;
    pulseRest_ = parentScale + Vec3{1.2f, 1.2f, 1.2f};
    pulsePeak_ = pulseRest_ * 1.2f;
    transform().SetLocalScale(PulseScale(frames));
}

// The player's pulse at `frames` frames after the absorption: the first tween (to the peak)
// advances from the absorption's frame on; the second (to the rest) starts in the frame in
// which the first wait is over and advances from that frame on.
Vec3 PreviewThrow::PulseScale(int frames) const {
    if (frames <= 0) return pulseFrom_;
    const float dt = Time::fixedStep();
    const int half = FramesFor(kPulseHalf, dt);
    auto ease = [dt](int f) { return EvaluateEase(Ease::Flash, static_cast<float>(f) * dt / kPulseHalf); };
    if (frames <= half) return pulseFrom_ + (pulsePeak_ - pulseFrom_) * ease(frames);
    return pulsePeak_ + (pulseRest_ - pulsePeak_) * ease(frames - half);
}

} // namespace sc
