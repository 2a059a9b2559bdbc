#include "Scripts/PreviewThrow.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/Dead.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/PreviewCube.hpp"
#include "platform/core/Runner.hpp"
#include "prediction/PredictionSystem.hpp"

namespace sc {

namespace {

// What the last run found, kept with the running engine for the game to read after a run.
struct ThrowOutcome final : EngineSystem {
    PreviewThrow::Outcome outcome;
};

PreviewThrow::Outcome& Kept() {
    return Runner::Current().System<ThrowOutcome>().outcome;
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
    pulse_ = {};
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
    // The player's size, and a pulse still running carried on from where it stands now (the
    // player's pulse scales the player's own transform: its pivot is the player itself).
    transform().SetLocalScale(player->transform().worldScale());
    pulse_ = player->Pulse();
    if (Body* body = body_.Get())
        if (const Body* own = player->Get<Body>()) body->SetConstraints(own->constraints());
}

void PreviewThrow::OnPhysicsStep() {
    if (!inPreview_) return;
    ++step_;
    FallingRule();
    if (pulse_.running()) {
        transform().SetLocalScale(pulse_.Step(Time::fixedStep()));
        // As the player does: the scale it settled at is the base the next pulse shrinks from.
        if (!pulse_.running()) base_ = transform().localScale();
    }
}

// The player's cube, without ground under it, loses its constraints and is pulled down before
// the step, as Dead does in the game (the same ray, the same force). Here the ray is cast in the
// prediction world, where the clones stand for the game's colliders.
void PreviewThrow::FallingRule() {
    Body* body = body_.Get();
    if (!body) return;
    RayHit hit;
    const Vec3 from = Dead::GroundRayOrigin(transform().position());
    if (groundReach_ > 0 && world_.RayCast(from, Vec3{0, -1, 0}, hit, static_cast<float>(groundReach_)))
        return;
    body->SetConstraints(BodyConstraints::None);
    body->ApplyForce(Dead::kFallForce);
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
    transform().SetLocalScale(base_ * 0.9f);
    pulse_.Start(transform().localScale(), parentScale + Vec3{1.2f, 1.2f, 1.2f});
}

} // namespace sc
