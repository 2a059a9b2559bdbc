#include "app/LevelSession.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/Player.hpp"
#include "app/GameEngine.hpp"
#include "app/GroundMap.hpp"
#include "app/Rendering.hpp"
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sc {

namespace {

constexpr int kScreenWidth = 1080, kScreenHeight = 1920;
/// Where a finger may press and drag, as shares of the screen from the bottom-left: clear of
/// the edges, and well below the HUD band at the top (its buttons take a press there).
constexpr float kLeft = 0.08f, kRight = 0.92f, kBottom = 0.08f, kTop = 0.80f;
/// A throw's drag: the press, this many moves back along the drag, one per frame, then the
/// release where the last move ended.
constexpr int kDragFrames = 5;
/// The cube rests once it moved slower than this (units a second) for kRestFrames frames...
constexpr float kRestSpeed = 0.05f;
constexpr int kRestFrames = 10;
/// ...and never sooner than this after the release (the push comes on the next physics step).
constexpr int kMinFlightFrames = 20;
/// A cube that never rests (carried by a patrol, say) may be thrown again after this.
constexpr int kMaxFlightFrames = 900;
/// The ground map's cells, and what a rest with no way to its goal adds to its distance.
constexpr float kMapCell = 0.4f, kMapClearance = 0.2f;
constexpr float kNoWay = 50;
/// Anything whose top stands above this is not the ground: touching it is a bounce.
constexpr float kGroundTop = 0.1f;

/// Notes when the player's cube touches something that stands above the ground: a rail, a
/// wall, a gate, a cube turned solid.
class BounceWatch : public Behaviour {
    SC_COMPONENT(BounceWatch, Behaviour)
public:
    static void Reflect(TypeBuilder<BounceWatch>&) {}
    bool bounced = false;
    void OnCollision(const Collision& c) override {
        if (c.collider && c.collider->bounds().max.y > kGroundTop) bounced = true;
    }
};

/// Script pixels are of the 1080 x 1920 screen. A phone's page reports touches in whole CSS
/// pixels: on one of 360 x 640 CSS pixels (the browser test's, at 1.5 device pixels and half
/// the script's resolution) each is 3 script pixels, and the script's y counts from the
/// bottom. Every point is put on that grid, so that such a page plays the script exactly.
constexpr float kGrid = 3;
constexpr float kGridTopY = 1918; // CSS pixel row 0

Vec2 OnGrid(Vec2 px, int dx, int dy) {
    return {(std::round(px.x / kGrid) + static_cast<float>(dx)) * kGrid,
            kGridTopY - (std::round((kGridTopY - px.y) / kGrid) + static_cast<float>(dy)) * kGrid};
}

/// A seeded step of -1, 0 or 1 for the drag's jitter (the game's own generator is left alone).
int JitterOf(std::uint32_t seed, std::uint32_t n) {
    std::uint32_t x = seed * 0x9E3779B9u ^ (n + 1) * 0x85EBCA6Bu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<int>(x % 3) - 1;
}

} // namespace

struct LevelSession::State {
    Runner runner{0};
    Ref<Player> player;
    Ref<Movements> aim;
    Ref<Body> body;
    Ref<BounceWatch> watch;
    std::vector<Ref<Cube>> cubes;
    Ref<Finish> finish;
    std::size_t loads = 0;
};

LevelSession::LevelSession(const BuildList& list, int index, bool watchBounces)
    : s_(std::make_unique<State>()), index_(index) {
    Runner& runner = s_->runner;
    PrepareGameEngine(runner);
    runner.prefs.SetInt("level", index); // in memory, as `run --prefs` gives it
    list.Install(runner);
    SetScreenSize(kScreenWidth, kScreenHeight);
    const std::string name = list.entries()[static_cast<std::size_t>(index)].name;
    if (!runner.LoadSceneNow(index)) {
        std::string why = "it did not load";
        for (auto it = runner.log.lines.rbegin(); it != runner.log.lines.rend(); ++it)
            if (it->error) {
                why = it->text;
                break;
            }
        throw NotALevel("'" + name + "' cannot be played: " + why);
    }
    s_->loads = runner.sceneLoads().size();
    // The aim's hints measure their text with the runner's font atlas, which is baked the first
    // time it is asked for (a sixth of a second). Baked here, before any throw is forked from
    // this session, every throw finds it made instead of baking its own.
    FontAtlas::Of(runner);

    auto* system = runner.FindFirstActive<LevelSystem>();
    if (!system) throw NotALevel("'" + name + "' is not a level: it has no LevelSystem");
    if (static_cast<int>(system->levels.size()) <= index)
        throw NotALevel("'" + name + "' cannot be won from the build list: its LevelSystem on '" +
                        system->sceneObject().Path() + "' has " + std::to_string(system->levels.size()) +
                        (system->levels.size() == 1 ? " entry" : " entries") +
                        " in 'levels', none for stored level " + std::to_string(index));
    s_->aim = runner.FindFirstActive<Movements>();
    s_->player = runner.FindFirstActive<Player>();
    if (!s_->player || !s_->aim)
        throw NotALevel("'" + name + "' has no player: no active " +
                        std::string(!s_->player ? "Player" : "Movements") + " behaviour to throw with");
    s_->body = s_->aim->_rigidbody.Get();
    if (!s_->body)
        throw NotALevel("'" + name + "' has no player: Movements on '" + s_->aim->sceneObject().Path() +
                        "' has no '_rigidbody' to throw");
    if (!(s_->aim->valuePool > 0) || !(s_->aim->maxforcePool > 0))
        throw NotALevel("'" + name + "' cannot be thrown in: Movements on '" + s_->aim->sceneObject().Path() +
                        "' needs 'valuePool' and 'maxforcePool' above 0");
    if (watchBounces) s_->watch = &s_->player->sceneObject().Add<BounceWatch>();

    for (SceneObject* root : Scenes::Active().RootObjects()) {
        for (Cube* c : root->GetAllBelow<Cube>(true))
            s_->cubes.push_back(c);
        for (Finish* f : root->GetAllBelow<Finish>(true))
            if (!s_->finish || f->countOpen > s_->finish->countOpen) s_->finish = f;
    }
    finishNumber_ = s_->finish ? s_->finish->countOpen : 0;
}

LevelSession::~LevelSession() = default;

int LevelSession::Number() const {
    const Player* p = s_->player.Get();
    return p ? p->Myindex : 0;
}

bool LevelSession::Won() const {
    return s_->runner.prefs.GetInt("level") == index_ + 1;
}

bool LevelSession::Failed() const {
    if (s_->runner.sceneLoads().size() != s_->loads) return true; // reloaded, whatever the cause
    const Player* p = s_->player.Get();
    return !p || !p->sceneObject().activeInTree() || p->transform().position().y < 0;
}

bool LevelSession::GoalOf(int number, Vec3& at) const {
    for (const Ref<Cube>& c : s_->cubes)
        if (c && c->sceneObject().activeInTree() && c->cubeTypes.Value == number) {
            at = c->transform().position();
            return true;
        }
    if (!s_->finish) return false;
    at = s_->finish->transform().position();
    return true;
}

void LevelSession::Step(const std::vector<ScriptedInput>& events, std::size_t& next) {
    ++frame_;
    while (next < events.size() && events[next].frame <= frame_)
        s_->runner.input.Push(events[next++].event);
    s_->runner.Step(kFrame);
}

void LevelSession::Replay(const std::vector<ScriptedInput>& events, std::uint64_t until) {
    std::size_t next = 0;
    while (next < events.size() && events[next].frame <= frame_)
        ++next;
    while (frame_ < until)
        Step(events, next);
}

bool LevelSession::PlayToWin(const std::vector<ScriptedInput>& events, std::uint64_t frames) {
    std::size_t next = 0;
    while (frame_ < frames && !Won())
        Step(events, next);
    return Won();
}

std::uint64_t LevelSession::Settle(int minFrames) {
    const std::vector<ScriptedInput> none;
    std::size_t next = 0;
    int still = 0;
    for (int f = 0; f < kMaxFlightFrames; ++f) {
        Step(none, next);
        const Body* b = s_->body.Get();
        still = b && b->velocity().Length() < kRestSpeed ? still + 1 : 0;
        if (f + 1 >= minFrames && still >= kRestFrames) break;
    }
    return frame_;
}

std::vector<ScriptedInput> LevelSession::Lay(const ThrowAim& aim) const {
    const Camera* camera = Camera::Primary();
    const Movements* m = s_->aim.Get();
    if (!camera || !m) return {};
    const float pull = std::clamp(aim.strength, 0.0f, 1.0f) * m->maxforcePool / m->valuePool;
    const float a = aim.angle * 3.14159265358979f / 180.0f;
    const Vec3 d{std::sin(a), 0, std::cos(a)};
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    auto onScreen = [&](Vec3 px) {
        return px.z > 0 && px.x >= kLeft * w && px.x <= kRight * w && px.y >= kBottom * h && px.y <= kTop * h;
    };
    // The drag is centred on one of these points of the screen, the first that holds it
    // whole: low in the middle, where a thumb pulls back from, then around it.
    static constexpr Vec2 kAnchors[] = {{0.5f, 0.42f},  {0.5f, 0.3f}, {0.5f, 0.55f}, {0.32f, 0.42f},
                                        {0.68f, 0.42f}, {0.5f, 0.2f}, {0.5f, 0.66f}};
    for (Vec2 anchor : kAnchors) {
        const Ray ray = camera->ScreenRay(Vec2{anchor.x * w, anchor.y * h});
        if (!(ray.direction.y < -1e-4f)) continue;
        const Vec3 middle = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
        const Vec3 press = middle + d * (pull * 0.5f);
        std::vector<ScriptedInput> out;
        std::uint64_t frame = frame_ + 1 + static_cast<std::uint64_t>(std::max(aim.delay, 0));
        bool fits = true;
        for (int i = 0; i <= kDragFrames && fits; ++i) {
            const Vec3 px = camera->WorldToScreen(press - d * (pull * static_cast<float>(i) / kDragFrames));
            fits = onScreen(px);
            const bool shaken = aim.jitter != 0;
            const Vec2 at =
                OnGrid({px.x, px.y}, shaken ? JitterOf(aim.jitter, static_cast<std::uint32_t>(2 * i)) : 0,
                       shaken ? JitterOf(aim.jitter, static_cast<std::uint32_t>(2 * i + 1)) : 0);
            out.push_back(
                {frame++,
                 {i == 0 ? InputEvent::Type::PointerPress : InputEvent::Type::PointerMove, at, 0, 0}});
        }
        if (!fits) continue;
        out.push_back({frame, {InputEvent::Type::PointerRelease, out.back().event.position, 0, 0}});
        return out;
    }
    return {};
}

ThrowOutcome LevelSession::Throw(const std::vector<ScriptedInput>& events) {
    ThrowOutcome o;
    if (events.empty() || static_cast<int>(events.size()) > ThrowOutcome::kMaxEvents) {
        o.end = ThrowEnd::Offscreen;
        return o;
    }
    for (const ScriptedInput& e : events) {
        ThrowOutcome::Event& out = o.events[o.eventCount++];
        out.frame = static_cast<std::uint32_t>(e.frame);
        out.kind = e.event.type == InputEvent::Type::PointerPress  ? 0
                   : e.event.type == InputEvent::Type::PointerMove ? 1
                                                                   : 2;
        out.x = e.event.position.x;
        out.y = e.event.position.y;
    }
    const int before = Number();
    Vec3 goal{};
    const bool hasGoal = GoalOf(before, goal);
    o.closest = 1e9f;
    const std::size_t errorsBefore = s_->runner.log.lines.size();
    if (BounceWatch* w = s_->watch.Get()) w->bounced = false;

    const std::uint64_t released = events.back().frame;
    std::size_t next = 0;
    int still = 0;
    while (true) {
        Step(events, next);
        for (std::size_t i = errorsBefore; i < s_->runner.log.lines.size(); ++i)
            if (s_->runner.log.lines[i].error) {
                o.end = ThrowEnd::Error;
                std::strncpy(o.error, s_->runner.log.lines[i].text.c_str(), sizeof o.error - 1);
                break;
            }
        if (o.end == ThrowEnd::Error) break;
        if (const Player* p = s_->player.Get()) {
            // The count goes back to 0 at the release; before it, it is the last throw's.
            if (frame_ >= released) o.chain = std::max(o.chain, p->MultiplierCount());
            if (p->Myindex != before)
                o.closest = 0;
            else if (hasGoal)
                o.closest = std::min(o.closest, Vec3::Distance(p->transform().position(), goal));
        }
        if (Won()) {
            o.end = ThrowEnd::Won;
            break;
        }
        if (Failed()) {
            o.end = ThrowEnd::Failed;
            break;
        }
        if (frame_ < released) continue;
        const Body* b = s_->body.Get();
        still = b && b->velocity().Length() < kRestSpeed ? still + 1 : 0;
        const auto flight = frame_ - released;
        if ((flight >= kMinFlightFrames && still >= kRestFrames) || flight >= kMaxFlightFrames) break;
    }
    if (const BounceWatch* w = s_->watch.Get()) o.bounced = w->bounced;
    o.number = Number();
    o.restFrame = static_cast<std::uint32_t>(frame_);
    if (const Player* p = s_->player.Get()) {
        o.rest = p->transform().position();
        Vec3 nextGoal{};
        if (GoalOf(o.number, nextGoal)) {
            // The way round over the ground; with no way, the straight line and a penalty. The
            // way keeps only a little clear of walls: a corner the cube passes by a bounce is
            // narrower than the cube, and still a way.
            const GroundMap map(kMapCell, kMapClearance, &p->sceneObject());
            const float way = map.Distance(o.rest, nextGoal);
            o.toNext = way >= 0 ? way : Vec3::Distance(o.rest, nextGoal) + kNoWay;
        }
    }
    if (o.closest > 1e8f) o.closest = 0;
    return o;
}

} // namespace sc
