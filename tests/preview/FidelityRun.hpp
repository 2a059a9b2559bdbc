// Throws and shots made as a player makes them, at a chosen frame rate and fixed step, with the
// game's flight recorded step by step beside the last preview the player saw before releasing.
//
// The game's side is read after every fixed step (StepLog, an engine system made after the
// scene's physics, so it runs once the step is done) and from the thrown body's own contacts
// (ContactLog); the preview's side from the shooter's timeline of its last run, from the lead
// on. Both are turned into the same record (Flight) and compared step by step and by outcome.
#pragma once

#include "PreviewWorld.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/PreviewThrow.hpp"
#include "platform/render/Camera.hpp"
#include "prediction/Example/ProjectileShooter2D.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"
#include "prediction/Objects/PredictionContactProbe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sc::test {

/// The frame time and the fixed step a case is played at.
struct Clock {
    const char* name;
    float frame;
    float fixed;
};

inline constexpr Clock kClocks[] = {
    {"Frames30Step20ms", 1.0f / 30, 0.02f},   {"Frames60Step20ms", 1.0f / 60, 0.02f},
    {"Frames120Step20ms", 1.0f / 120, 0.02f}, {"Frames30Step50ms", 1.0f / 30, 0.05f},
    {"Frames60Step50ms", 1.0f / 60, 0.05f},   {"Frames120Step50ms", 1.0f / 120, 0.05f},
};

/// Calls `sample` after every fixed step of the frame loop.
struct StepLog final : EngineSystem {
    std::function<void()> sample;
    void OnFixedStep(float) override {
        if (sample) sample();
    }
};

/// Notes the solid contacts the thrown body begins in each step and keeps the one the preview's
/// probe would keep of the same ones.
class ContactLog : public Behaviour {
    SC_COMPONENT(ContactLog, Behaviour)
public:
    static void Reflect(TypeBuilder<ContactLog>&) {}
    PredictionContact kept;
    /// Every object met since the making, in the order first met.
    std::vector<std::string> met;
    bool hit() const { return kept.hit; }
    Vec3 normal() const { return kept.normal; }
    void Clear() { kept = {}; }
    void OnCollision(const Collision& c) override {
        Met(c.sceneObject);
        for (const ContactPoint& p : c.contacts)
            Keep({true, p.point, p.normal});
    }
    void OnCollision2D(const Collision2D& c) override {
        Met(c.sceneObject);
        for (const ContactPoint2D& p : c.contacts)
            Keep({true, {p.point.x, p.point.y, 0}, {p.normal.x, p.normal.y, 0}});
    }

private:
    void Keep(const PredictionContact& c) {
        if (PredictionContactProbe::Before(c, kept)) kept = c;
    }
    void Met(const SceneObject* g) {
        const std::string name = g ? g->name() : "?";
        if (std::find(met.begin(), met.end(), name) == met.end()) met.push_back(name);
    }
};

/// One flight, step by step from the first step after the release.
struct Flight {
    std::vector<Vec3> at;
    std::vector<std::string> met; // the game's side: what it met, first met first
    int absorbed = 0;             // absorptions over the steps recorded
    int firstAbsorbedStep = -1;   // index into `at` of the step after which the first one happened
    const Cube* firstAbsorbed = nullptr;
    int firstHit = -1;  // first step that began a solid contact: in 3D from the side (|normal.y| < 0.7)
    int firstFall = -1; // first step below height 0.3 (off the ground)
    int ended = -1;     // the step after which the flight ended (an enemy; the level reloaded)

    void Note(Vec3 position, bool hit) {
        at.push_back(position);
        const int k = static_cast<int>(at.size()) - 1;
        if (hit && firstHit < 0) firstHit = k;
        if (position.y < 0.3f && firstFall < 0) firstFall = k;
    }
};

/// How far the game went from the preview, and whether the outcomes agree.
struct Comparison {
    float worst = 0;   // over the first 40 steps (or fewer where the flight ended)
    int worstStep = 0; // 1-based
    int compared = 0;
    std::string outcome; // empty when the outcomes agree, else what differs
};

inline bool SideHit(bool hit, Vec3 normal) {
    return hit && std::fabs(normal.y) < 0.7f;
}

/// The game's flight against the preview's: distances over the first `steps` steps, outcomes
/// over all the steps both hold (a flight that left the level is compared up to the game's
/// reload below height 0; the preview runs on to its floor).
inline Comparison Compare(const Flight& game, const Flight& preview, int steps = 40) {
    Comparison c;
    const int both = static_cast<int>(std::min(game.at.size(), preview.at.size()));
    c.compared = std::min(both, steps);
    for (int k = 0; k < c.compared; ++k) {
        const float d = Vec3::Distance(game.at[std::size_t(k)], preview.at[std::size_t(k)]);
        if (d > c.worst) {
            c.worst = d;
            c.worstStep = k + 1;
        }
    }
    auto within = [&](int k) { return k >= 0 && k < both; };
    auto differ = [&](const char* what, int g, int p) {
        // An event past the end of either record is not seen by the other.
        if (g == p || (!within(g) && !within(p))) return;
        if (!c.outcome.empty()) c.outcome += "; ";
        c.outcome +=
            std::string(what) + " at game step " + std::to_string(g) + ", preview step " + std::to_string(p);
    };
    differ("first hit", game.firstHit, preview.firstHit);
    differ("fall", game.firstFall, preview.firstFall);
    differ("first absorption", game.firstAbsorbedStep, preview.firstAbsorbedStep);
    if (game.firstAbsorbed != preview.firstAbsorbed && within(game.firstAbsorbedStep))
        c.outcome += (c.outcome.empty() ? "" : "; ") + std::string("another cube absorbed first");
    if (game.absorbed != preview.absorbed)
        c.outcome += (c.outcome.empty() ? "" : "; ") + std::string("absorbed ") +
                     std::to_string(game.absorbed) + " in the game, " + std::to_string(preview.absorbed) +
                     " in the preview";
    // The preview stops where the cube rests, falls away or meets an enemy; the game must be
    // there too, within the distance allowed.
    if (within(both - 1) && both == static_cast<int>(preview.at.size())) {
        const float end = Vec3::Distance(game.at[std::size_t(both - 1)], preview.at[std::size_t(both - 1)]);
        if (end > 0.05f && game.firstFall < 0)
            c.outcome +=
                (c.outcome.empty() ? "" : "; ") + std::string("stops ") + std::to_string(end) + " apart";
    }
    return c;
}

/// A headless game at a chosen clock, with pointer input on it.
class ClockedWorld : public PreviewWorld {
protected:
    Clock clock{"Frames60Step20ms", 1.0f / 60, 0.02f};

    void UseClock(const Clock& c) {
        clock = c;
        runner.time.fixedStep = c.fixed;
    }
    void Frames(int n = 1) { runner.Run(n, clock.frame); }
    /// Frames that last `seconds` at this clock, at least `least`.
    int FramesFor(float seconds, int least = 0) const {
        return std::max(least, static_cast<int>(std::lround(seconds / clock.frame)));
    }
    void PressAt(Vec2 at) { Push(InputEvent::Type::PointerPress, at); }
    void MoveTo(Vec2 to) { Push(InputEvent::Type::PointerMove, to); }
    void ReleaseHere() { Push(InputEvent::Type::PointerRelease, pointer_); }
    /// Press and release in one frame.
    void TapAt(Vec2 at) {
        pointer_ = at;
        runner.input.Push(InputEvent{InputEvent::Type::PointerPress, at, 0, 0});
        runner.input.Push(InputEvent{InputEvent::Type::PointerRelease, at, 0, 0});
        Frames();
    }
    /// Runs single frames until the next one would run no fixed step (at most `most`).
    void UntilAFrameWithoutAStep(int most = 12) {
        for (int i = 0; i < most && runner.FixedStepsAhead(clock.frame) > 0; ++i)
            Frames();
    }
    /// Records `sample` after every fixed step from now on.
    void Record(std::function<void()> sample) { runner.System<StepLog>().sample = std::move(sample); }
    void StopRecording() { runner.System<StepLog>().sample = nullptr; }

private:
    void Push(InputEvent::Type type, Vec2 at) {
        pointer_ = at;
        runner.input.Push(InputEvent{type, at, 0, 0});
        Frames();
    }
    Vec2 pointer_{540, 960};
};

// --- The 3D throws ------------------------------------------------------------------------------

/// One throw: pressed at `press` (a ground point, relative to the cube), dragged in five frames
/// to `press - launch` (the throw goes along `launch`, its strength |launch| × the controller's
/// valuePool), held still `still` seconds, released, then `after` seconds left to run before
/// whatever comes next.
struct Aim {
    Vec3 press, launch;
    float still = 0.08f;
    float after = 0;
};

/// A numbered cube moved on the ground before the throws (its height kept), to line cubes up.
struct Placed {
    const char* cube; // the object's name, "Cube 2"
    float x, z;
};

/// Something the player does while the measured throw flies: a tap (press and release in one
/// frame, or `held` seconds without a drag), `at` seconds after the release.
struct TapDuring {
    float at = -1;
    float held = 0;
};

/// A case: the level, what happens first and the measured throw.
struct ThrowCase {
    const char* name;
    const char* level;
    std::vector<Aim> earlier; // throws made first, the last one still moving when it ends
    Aim aim;
    std::vector<Placed> placed = {};
    std::vector<Vec3> loose = {};      // loose boxes (0.5 wide, mass 0.5, mirrored) standing there first
    float settle = 0.6f;               // seconds of play before the first throw
    std::optional<Vec2> playerAt = {}; // the cube set down here (x, z) before the play
    bool inAFrameWithoutAStep = false; // the measured release comes in a frame that runs no step
    TapDuring tap = {};
};

/// One case of the table, or of a wider sweep, played in a headless game of its own: the level
/// loaded at the clock, the cubes, loose boxes and the player's cube placed, the earlier throws
/// made, then the measured throw aimed and released; the result is the last preview's flight
/// and the game's.
class ThrowPlay : public ClockedWorld {
public:
    struct Result {
        bool played = false; // the level loaded and a preview was drawn
        std::string failure; // what kept it from being played
        Flight game, preview;
        std::vector<std::string> errors; // error lines of the run
    };

    ThrowPlay() = default;
    void TestBody() override {}

    Result Play(const ThrowCase& c, const Clock& clock) {
        Result r;
        UseClock(clock);
        if (!LoadFile(c.level)) return Fail(r, "the level did not load");
        SceneObject* rig = Root("Player");
        player = rig;
        body = rig ? rig->Get<Body>() : nullptr;
        cube = rig ? rig->Get<Player>() : nullptr;
        shooter = rig ? rig->GetBelow<ProjectileShooter3D>() : nullptr;
        camera = Camera::Primary();
        if (!body || !cube || !shooter || !camera) return Fail(r, "the level has no player's rig");
        for (const Placed& p : c.placed) {
            SceneObject* g = Named(p.cube);
            if (!g) return Fail(r, std::string("no ") + p.cube);
            const Vec3 at = g->transform().position();
            g->transform().SetPosition({p.x, at.y, p.z});
        }
        if (c.playerAt) {
            const Vec3 at = player->transform().position();
            player->transform().SetPosition({c.playerAt->x, at.y, c.playerAt->y});
        }
        for (Vec3 at : c.loose)
            Build("Loose Box", at, [](SceneObject& g) {
                g.Add<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
                g.Add<Body>().SetMass(0.5f);
                g.Add<PredictionObject>();
            });
        contacts = &player->Add<ContactLog>();
        Frames(FramesFor(c.settle)); // the cube comes to rest on the ground, and so do the loose boxes
        for (const Aim& a : c.earlier) {
            if (!Drag(a)) return Fail(r, "the cube was out of play before the measured throw");
            ReleaseHere();
            Frames(FramesFor(a.after));
        }
        if (!Drag(c.aim)) return Fail(r, "the cube was out of play before the measured throw");
        if (c.inAFrameWithoutAStep) UntilAFrameWithoutAStep();
        if (!Live()) return Fail(r, "the cube was out of play before the release");
        r.preview = Previewed();
        if (r.preview.at.empty()) return Fail(r, "no preview was drawn");
        ReleaseHere();
        r.game = Flown(static_cast<int>(r.preview.at.size()), c.tap);
        r.played = true;
        for (auto& l : runner.log.lines)
            if (l.error) r.errors.push_back(l.text);
        return r;
    }

    static SceneObject* Named(const std::string& name) {
        std::vector<SceneObject*> pending = Scenes::Active().RootObjects();
        while (!pending.empty()) {
            SceneObject* g = pending.back();
            pending.pop_back();
            if (g->name() == name) return g;
            for (const auto& child : g->children())
                pending.push_back(child.get());
        }
        return nullptr;
    }

    Vec2 ScreenOf(Vec3 ground) const {
        const Vec3 px = camera->WorldToScreen(ground);
        return {px.x, px.y};
    }
    /// Aims relative to the cube's present place on the ground; false when the cube went out of
    /// play meanwhile.
    bool Drag(const Aim& a) {
        if (!Live()) return false;
        const Vec3 at = body->position();
        const Vec3 press = Vec3{at.x, 0, at.z} + a.press;
        PressAt(ScreenOf(press));
        for (int i = 1; i <= 5; ++i) {
            if (!Live()) return false;
            MoveTo(ScreenOf(press - a.launch * (static_cast<float>(i) / 5.0f)));
        }
        Frames(FramesFor(a.still));
        return Live();
    }

    /// The last preview's flight, from its lead on.
    Flight Previewed() const {
        Flight f;
        const PredictionTimeline* path = shooter->Timeline().get();
        if (!path) return f;
        const int lead = shooter->LeadSteps();
        for (int i = lead; i < path->Count(); ++i) {
            const PredictionCoordinate& e = (*path)[std::size_t(i)];
            f.Note(e.Position(), SideHit(e.HasContact(), e.Contact().normal));
        }
        const PreviewThrow::Outcome& o = PreviewThrow::LastOutcome();
        f.absorbed = o.absorptions;
        f.firstAbsorbed = o.firstAbsorbed.Get();
        f.firstAbsorbedStep = o.firstAbsorbedStep >= 0 ? o.firstAbsorbedStep - lead - 1 : -1;
        return f;
    }

    /// The game's flight from the next step on, for `steps` steps or until the cube is out of
    /// play; `tap` is made on the way.
    Flight Flown(int steps, const TapDuring& tap) {
        Flight f;
        const Ref<Body> thrown = body;
        const Ref<Player> carrier = cube;
        if (!thrown.Get() || !carrier.Get()) return f; // the level started over in the release's frame
        const int before = carrier->Myindex;
        std::vector<Ref<Cube>> standing;
        for (SceneObject* root : Scenes::Active().RootObjects())
            Collect(*root, standing);
        std::erase_if(standing, [](const Ref<Cube>& c) { return !c->sceneObject().activeInTree(); });
        bool done = false;
        ContactLog* log = contacts.Get();
        if (!log) return f; // the level started over in the release's frame
        log->Clear();       // what it met before the release is not the throw's
        log->met.clear();
        Record([&] {
            if (done) return;
            Body* b = thrown.Get();
            Player* p = carrier.Get();
            if (!b || !p) {
                done = true; // the level started over
                return;
            }
            const int k = static_cast<int>(f.at.size());
            f.Note(b->position(), SideHit(log->hit(), log->normal()));
            log->Clear();
            if (p->Myindex - before > f.absorbed) {
                if (f.absorbed == 0) {
                    f.firstAbsorbedStep = k;
                    for (const Ref<Cube>& c : standing)
                        if (c && !c->sceneObject().activeInTree() && !f.firstAbsorbed)
                            f.firstAbsorbed = c.Get();
                }
                f.absorbed = p->Myindex - before;
            }
            if (!p->sceneObject().activeInTree()) {
                f.ended = k; // an enemy
                done = true;
            }
            if (static_cast<int>(f.at.size()) >= steps) done = true;
        });
        const int tapFrame = tap.at >= 0 ? FramesFor(tap.at) : -1;
        for (int frame = 0; !done && frame < steps * 8 + 50; ++frame) {
            if (frame == tapFrame && thrown.Get()) {
                const Vec3 at = thrown->position();
                const Vec2 somewhere = ScreenOf(Vec3{at.x + 1, 0, at.z - 2});
                if (tap.held <= 0) {
                    TapAt(somewhere);
                } else {
                    PressAt(somewhere);
                    Frames(FramesFor(tap.held, 1));
                    ReleaseHere();
                }
                continue;
            }
            Frames();
        }
        StopRecording();
        if (contacts.Get()) f.met = log->met;
        return f;
    }

    static void Collect(SceneObject& g, std::vector<Ref<Cube>>& out) {
        if (Cube* c = g.Get<Cube>()) out.emplace_back(c);
        for (const auto& child : g.children())
            Collect(*child, out);
    }

private:
    static Result Fail(Result& r, std::string why) {
        r.failure = std::move(why);
        return r;
    }
    /// The cube is still in play (an enemy or a fall below 0 ends it; a fall starts the level
    /// over, and the handles below then read as gone).
    bool Live() const { return player.Get() && player->activeInTree() && camera.Get() && shooter.Get(); }

    Ref<SceneObject> player;
    Ref<Body> body;
    Ref<Player> cube;
    Ref<ProjectileShooter3D> shooter;
    Ref<Camera> camera;
    Ref<ContactLog> contacts;
};

// --- The 2D demo's shots --------------------------------------------------------------------------

/// A shot of the 2D demo: aimed from `from` to `to` (or at an obstacle), maybe after a first one.
struct Shot2D {
    const char* name;
    Vec2 from, to; // pointer targets in world units: pressed at `from`, moved in four frames to `to`
    const char* target = nullptr; // an obstacle aimed at instead of `to`
    float firstAfter = -1;        // a first shot, the same way, this many seconds before the measured one
    Vec2 firstTo{};
    float still = 0; // seconds the measured aim is held still before the release
};

/// A 2D shot played in a headless demo of its own: the obstacles settle, a first shot may go,
/// then the measured one is aimed and released in the frame right after the pointer's last move,
/// or after it was held still a while.
class ShotPlay : public ClockedWorld {
public:
    struct Result {
        bool played = false;
        std::string failure;
        Flight game, preview;
        std::vector<std::string> errors;
    };

    ShotPlay() = default;
    void TestBody() override {}

    Result Play(const Shot2D& c, const Clock& clock) {
        Result r;
        UseClock(clock);
        if (!LoadFile("demos/demo_shooter_2d.json") || !Camera::Primary())
            return Fail(r, "the demo did not load");
        Frames(FramesFor(2.0f)); // the obstacles settle and fall asleep
        SceneObject* shooterObject = Root("Shooter");
        ProjectileShooter2D* shooter = shooterObject ? shooterObject->Get<ProjectileShooter2D>() : nullptr;
        if (!shooter) return Fail(r, "the demo has no shooter");
        Transform* container = shooter->InstanceContainer();
        if (c.firstAfter >= 0) {
            Shoot(c.from, c.firstTo);
            ReleaseHere();
            Frames(FramesFor(c.firstAfter));
        }
        Vec2 to = c.to;
        if (c.target) {
            SceneObject* g = Root(c.target);
            if (!g) return Fail(r, std::string("no ") + c.target);
            to = {g->transform().position().x, g->transform().position().y};
        }
        Shoot(c.from, to);
        Frames(FramesFor(c.still));
        const PredictionTimeline* path = shooter->Timeline().get();
        if (!path) return Fail(r, "no preview was drawn");
        for (int i = shooter->LeadSteps(); i < path->Count(); ++i) {
            const PredictionCoordinate& e = (*path)[std::size_t(i)];
            r.preview.Note(e.Position(), e.HasContact());
        }
        if (r.preview.at.empty()) return Fail(r, "no preview was drawn");
        const int before = container->childCount();
        ReleaseHere(); // the frame right after the last move
        if (container->childCount() != before + 1) return Fail(r, "no shot was fired");
        SceneObject& shot = container->GetChild(before)->sceneObject();
        ContactLog& contacts = shot.Add<ContactLog>(); // the shot stays: fired shots are kept
        const Ref<Body2D> thrown(shot.Get<Body2D>());
        Flight& game = r.game;
        const std::size_t steps = r.preview.at.size();
        Record([&] {
            if (const Body2D* b = thrown.Get(); b && game.at.size() < steps) {
                game.Note(Vec3{b->position().x, b->position().y, shot.transform().position().z},
                          contacts.hit());
                contacts.Clear();
            }
        });
        for (int i = 0; i < 400 && game.at.size() < steps; ++i)
            Frames();
        StopRecording();
        game.met = contacts.met;
        r.played = true;
        for (auto& l : runner.log.lines)
            if (l.error) r.errors.push_back(l.text);
        return r;
    }

private:
    static Result Fail(Result& r, std::string why) {
        r.failure = std::move(why);
        return r;
    }
    Vec2 Screen(Vec2 w) const {
        const Vec3 px = Camera::Primary()->WorldToScreen({w.x, w.y, 0});
        return {px.x, px.y};
    }
    void Shoot(Vec2 from, Vec2 to) {
        PressAt(Screen(from));
        Frames(FramesFor(0.05f, 1));
        for (int i = 1; i <= 4; ++i)
            MoveTo(Screen(Vec2::Lerp(from, to, static_cast<float>(i) / 4.0f)));
    }
};

} // namespace sc::test
