#include "Scripts/LevelDestroed.hpp"

#include "Scripts/DemoExtension.hpp"
#include "Scripts/PreviewGroundPiece.hpp"
#include "Scripts/Support.hpp"
#include "Scripts/TouchToStart.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"
#include "prediction/Objects/PredictionObject.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

namespace sc {

namespace {

/// Seconds of real time from the fall of a piece to its switch-off.
constexpr float kGoneAfter = 50;

std::string Entry(const char* list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

std::string PieceName(const Body& piece) {
    return "piece '" + piece.sceneObject().Path() + "'";
}

} // namespace

void LevelDestroed::Reflect(TypeBuilder<LevelDestroed>& t) {
    t.Field("_groundParent", &LevelDestroed::_groundParent)
        .Field("_everyDownTime", &LevelDestroed::_everyDownTime)
        .Field("_countItemRedBeforedown", &LevelDestroed::_countItemRedBeforedown)
        .Field("_rbs", &LevelDestroed::_rbs)
        .Field("tg", &LevelDestroed::tg)
        .Field("rigidbodies", &LevelDestroed::rigidbodies)
        .Runtime("_meshRenderers", &LevelDestroed::_meshRenderers)
        .Runtime("_meshColliders", &LevelDestroed::_meshColliders);
    t.Method("Definied", &LevelDestroed::Definied)
        .Method("StopDefinied", &LevelDestroed::StopDefinied)
        .Method("showAllitems", &LevelDestroed::showAllitems);
    t.Command("Definied", &LevelDestroed::Definied)
        .Command("Stop Definied", &LevelDestroed::StopDefinied)
        .Command("Show all items", &LevelDestroed::showAllitems);
}

// --- Design time ---------------------------------------------------------------------------

void LevelDestroed::Definied() {
    _rbs.clear();
    for (Body* piece : _groundParent->sceneObject().GetAllBelow<Body>())
        _rbs.emplace_back(piece);
    rigidbodies.clear();
    ++ordering_;
    StartRoutine(DefinedGroupDist());
}

void LevelDestroed::StopDefinied() {
    StopRoutines();
    shattering_ = false;
    heldForTouch_ = false;
}

Routine LevelDestroed::DefinedGroupDist() {
    const unsigned mine = ordering_;
    std::vector<Ref<Body>> remaining = _rbs;
    // A second "Definied" while this one runs starts over with fresh lists; this one must
    // not go on appending to them, or pieces would stand twice.
    while (mine == ordering_ && rigidbodies.size() < _rbs.size() && TakeNearest(remaining))
        co_await NextFrame{};
    if (mine != ordering_) co_return;
    const std::size_t n = std::min(rigidbodies.size(), kOrderedSiblings);
    for (std::size_t i = 0; i < n; ++i)
        if (Body* piece = rigidbodies[i].Get()) piece->transform().SetSiblingIndex(static_cast<int>(i));
}

bool LevelDestroed::TakeNearest(std::vector<Ref<Body>>& remaining) {
    const Vec3 target = tg->position();
    // The first piece at the smallest distance: a strict comparison keeps the earliest of
    // equal distances, so ties go to the order of _rbs. Both distances come out of the same
    // computation, so equal positions compare equal exactly.
    std::size_t best = remaining.size();
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        const Body* piece = remaining[i].Get();
        if (!piece) continue;
        const float d = Vec3::Distance(target, piece->position());
        if (best == remaining.size() || d < nearest) {
            best = i;
            nearest = d;
        }
    }
    if (best == remaining.size()) return false;
    rigidbodies.push_back(remaining[best]);
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
    return true;
}

void LevelDestroed::showAllitems() {
    ShowAll(true);
}

void LevelDestroed::ShowAll(bool reportGone) {
    const int ground = Layers::Number("Ground");
    for (std::size_t i = 0; i < _rbs.size(); ++i) {
        Body* piece = _rbs[i].Get();
        if (!piece) {
            if (reportGone) DevLog::Error(Describe(*this) + ": " + Entry("_rbs", i) + " is gone; skipped");
            continue;
        }
        SceneObject& g = piece->sceneObject();
        g.SetActive(true);
        if (g.layer() != ground && !g.Get<PredictionObject>()) g.Add<PredictionObject>();
    }
}

// --- Play time -----------------------------------------------------------------------------

void LevelDestroed::Start() {
    KeepSoundPieces();
    _meshRenderers.clear();
    _meshColliders.clear();
    for (const Ref<Body>& piece : rigidbodies) {
        _meshRenderers.emplace_back(piece->sceneObject().Get<MeshRenderer>());
        _meshColliders.emplace_back(piece->sceneObject().Get<MeshCollider>());
    }
    std::reverse(_meshRenderers.begin(), _meshRenderers.end());
    std::reverse(_meshColliders.begin(), _meshColliders.end());
    ShatterGround();
    // A piece that is gone was named when the lists were checked.
    ShowAll(false);
}

void LevelDestroed::KeepSoundPieces() {
    std::unordered_set<const Body*> listed, named;
    for (const Ref<Body>& piece : _rbs)
        if (const Body* p = piece.Get()) listed.insert(p);
    std::vector<Ref<Body>> sound;
    for (std::size_t i = 0; i < rigidbodies.size(); ++i) {
        Body* piece = rigidbodies[i].Get();
        std::string fault;
        if (!piece)
            fault = Entry("rigidbodies", i) + " is gone";
        else if (!listed.count(piece))
            fault = PieceName(*piece) + " in rigidbodies is not one of _rbs";
        else if (named.count(piece))
            fault = PieceName(*piece) + " stands twice in rigidbodies";
        else if (!piece->sceneObject().Get<MeshRenderer>())
            fault = PieceName(*piece) + " carries no MeshRenderer";
        else if (!piece->sceneObject().Get<MeshCollider>())
            fault = PieceName(*piece) + " carries no MeshCollider";
        if (piece) named.insert(piece);
        if (!fault.empty()) {
            DevLog::Error(Describe(*this) + ": " + fault + "; it stays in place");
            continue;
        }
        sound.push_back(rigidbodies[i]);
    }
    for (const Ref<Body>& piece : _rbs)
        if (const Body* p = piece.Get(); p && !named.count(p))
            DevLog::Error(Describe(*this) + ": " + PieceName(*p) +
                          " of _rbs is missing from rigidbodies; it stays in place");
    rigidbodies = std::move(sound);
}

void LevelDestroed::ShatterGround() {
    std::reverse(rigidbodies.begin(), rigidbodies.end());
    // The pieces of ground in their falling order know their place, for the preview.
    for (std::size_t i = 0; i < rigidbodies.size(); ++i)
        if (Body* piece = rigidbodies[i].Get())
            if (PreviewGroundPiece* p = piece->sceneObject().Get<PreviewGroundPiece>()) p->SetOrder(this, i);
    next_ = 0;
    skipped_ = 0;
    steps_ = 0;
    // Nothing breaks before the player has touched the screen, where the level asks for it: the
    // wait is looked at on the physics clock, where the pieces are let go.
    touchGate_ = runner().FindFirstActive<TouchToStart>();
    heldForTouch_ = HeldForTouch();
    if (heldForTouch_) return;
    shattering_ = true;
    LetGoDue(); // the first piece falls at once
}

bool LevelDestroed::HeldForTouch() const {
    const TouchToStart* gate = touchGate_.Get();
    return gate && gate->Waiting();
}

void LevelDestroed::AfterUpdate() {
    // After every behaviour's update, so the touch that ends the wait lets the first piece go in
    // its own frame, as a level without the wait lets it go in its first.
    if (!heldForTouch_ || HeldForTouch()) return;
    heldForTouch_ = false;
    shattering_ = true;
    LetGoDue();
}

void LevelDestroed::OnPhysicsStep() {
    if (!shattering_) return;
    ++steps_;
    LetGoDue();
}

int LevelDestroed::DueStep(std::size_t slot) const {
    if (slot == 0) return 0;
    const float dt = Time::fixedStep();
    if (!(dt > 0)) return std::numeric_limits<int>::max();
    // A wait of `_everyDownTime` per piece, counted in whole fixed steps: the step that reaches it.
    const double due = std::ceil(static_cast<double>(slot) * std::max(_everyDownTime, 0.0f) / dt - 1e-4);
    return due > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : std::max(0, static_cast<int>(due));
}

int LevelDestroed::FallStep(std::size_t index) const {
    if (index >= rigidbodies.size()) return -1;
    if (index < next_) return 0;
    if (!shattering_) return -1;
    return DueStep(index - skipped_);
}

void LevelDestroed::LetGoDue() {
    while (shattering_ && next_ < rigidbodies.size() && DueStep(next_ - skipped_) <= steps_) {
        const std::size_t i = next_++;
        Body* piece = rigidbodies[i].Get();
        MeshCollider* collider = i < _meshColliders.size() ? _meshColliders[i].Get() : nullptr;
        if (!piece || !collider) {
            // Gone while the level was played: the next piece takes its turn.
            DevLog::Error(Describe(*this) + ": " + Entry("rigidbodies", i) +
                          " went before its fall; skipped");
            ++skipped_;
            continue;
        }
        piece->SetKinematic(false);
        DemoExtension::EnabledObject(*piece, kGoneAfter);
        collider->SetTrigger(true);
        const std::size_t count = static_cast<std::size_t>(std::max(_countItemRedBeforedown, 0));
        for (std::size_t j = 1; j <= count && i + j < _meshRenderers.size(); ++j)
            if (MeshRenderer* next = _meshRenderers[i + j].Get()) next->material().SetColor(kWarningTint);
    }
    if (next_ >= rigidbodies.size()) shattering_ = false;
}

} // namespace sc
