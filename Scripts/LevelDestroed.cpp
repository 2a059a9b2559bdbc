#include "Scripts/LevelDestroed.hpp"

#include "Scripts/DemoExtension.hpp"
#include "Scripts/Support.hpp"
#include "Scripts/TouchToStart.hpp"
#include "platform/core/Log.hpp"
#include "prediction/Objects/PredictionObject.hpp"

#include <algorithm>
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
    StartRoutine(ShatterGround());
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

Routine LevelDestroed::ShatterGround() {
    std::reverse(rigidbodies.begin(), rigidbodies.end());
    // Nothing breaks before the player has touched the screen, where the level asks for it.
    for (Ref<TouchToStart> gate = Runner::Current().FindFirstActive<TouchToStart>(); gate && gate->Waiting();)
        co_await NextFrame{};
    for (std::size_t i = 0; i < rigidbodies.size(); ++i) {
        Body* piece = rigidbodies[i].Get();
        MeshCollider* collider = i < _meshColliders.size() ? _meshColliders[i].Get() : nullptr;
        if (!piece || !collider) {
            // Gone while the level was played: the next piece takes its turn.
            DevLog::Error(Describe(*this) + ": " + Entry("rigidbodies", i) +
                          " went before its fall; skipped");
            continue;
        }
        piece->SetKinematic(false);
        DemoExtension::EnabledObject(*piece, kGoneAfter);
        collider->SetTrigger(true);
        const std::size_t count = static_cast<std::size_t>(std::max(_countItemRedBeforedown, 0));
        for (std::size_t j = 1; j <= count && i + j < _meshRenderers.size(); ++j)
            if (MeshRenderer* next = _meshRenderers[i + j].Get()) next->material().SetColor(kWarningTint);
        co_await WaitSeconds{_everyDownTime};
    }
}

} // namespace sc
