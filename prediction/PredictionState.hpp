// Internal to prediction/: the module's class-wide state, one per running engine.
//
// It is an engine system so that it is made on first use and goes with the engine: each test's
// Runner starts the module afresh, and nothing outlives the scenes it refers to.
#pragma once

#include "platform/core/Runner.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionSystem.hpp"

#include <memory>
#include <vector>

namespace sc {

struct PredictionSystem::State final : EngineSystem {
    State();

    bool prepared = false; // the load-time preparation ran

    // Made on first use of Scenes, the 2D controller first.
    std::unique_ptr<Scenes::Physics2DController> physics2D;
    std::unique_ptr<Scenes::Physics3DController> physics3D;

    Objects::Map objects;

    bool cloneFlag = false;
    std::unordered_set<std::type_index> persistentComponents;
    Clone::EvaluateComponentPersistenceDelegate evaluateComponentPersistence;

    Record::Objects::Map recordObjects;
    std::uint64_t timelineSerial = 0; // the last number given to a timeline
    Record::Prefabs::Map recordPrefabs;

    Event<int> onSimulate;
    Event<int> onStep;
    struct ReachSource {
        Body* body; // the copy's, live for the run
        Vec3 at;
        float extent; // half its bounds' diagonal and a margin
        float radius;
        float speed; // the speed the radius was made for
    };
    std::vector<ReachSource> reachSources; // the spawned copies' reach at the last look
    // What the looks keep from one run to the next, by index into `objects` while its
    // Version() is `reachVersion`, in the order of the pairs: the clones sitting out (with
    // their originals' spheres, so that the looks during a run touch nothing else), and the
    // pairs taking part that a run may yet leave out (not brought in during a run). The
    // "next" lists are the scratch of a run's first look, swapped in; nothing allocates once
    // warm.
    struct SitOut {
        Vec3 center;
        float radius; // < 0: brought in by this look
        std::uint32_t pair;
    };
    std::vector<SitOut> sitOut, sitOutNext;
    std::vector<std::uint32_t> reachCandidates, reachCandidatesNext;
    static constexpr std::uint64_t kNoReachLists = ~std::uint64_t{0};
    std::uint64_t reachVersion = kNoReachLists;
    // The originals of the clones sitting out are watched (their transforms and bodies): while
    // neither stamp moved since the last first look, none of them changed.
    std::uint64_t reachTransforms = 0, reachBodies = 0;
    bool reachActive = false;
    // The last run, for ReachChanged: whether there was one, the registry's version at its end,
    // whether it followed copies' reach, their spheres at every look (at, radius), and the pairs
    // taking part that move by themselves.
    bool ranOnce = false;
    bool runOnClock = false; // a rule acted on the game's clock in the last run (NoteOnClock)
    double runFixedTime = 0; // the game's fixed-step time when the last run began
    std::uint64_t runVersion = 0;
    bool runReachActive = false;
    struct Sphere {
        Vec3 at;
        float radius;
    };
    std::vector<Sphere> runSpheres;
    std::vector<std::uint32_t> runMovers;
    int reachStep = 0;
    bool running = false;
    bool endRequested = false;
    int stepsDone = 0;
    float runTime = 0; // seconds the current run has stepped

    // The marked behaviours of every clone and spawned copy (the game's rules in the preview),
    // in the order their objects were made. Entries whose behaviour went are dropped by the
    // next run.
    struct Rule {
        Ref<Behaviour> behaviour;
        IPredictionPersistantObject* rule = nullptr; // the same object, valid while the ref is
        Ref<SceneObject> root;                       // the clone's or the copy's root
        bool spawned = false;                        // on a spawned copy of a template
    };
    std::vector<Rule> rules;
    // The rules live in the current run, by index into `rules`, stepped before every step: made
    // afresh at the start of a run and whenever a clone came in during it (most clones of a
    // large level sit a run out, and their rules with them).
    std::vector<std::uint32_t> steppedRules;
    bool steppedRulesStale = true;

    // The bodies whose transforms follow every step of a run (the rest catch up at its end):
    // those of the spawned copies, of recorded clones and of clones and copies with rules.
    std::vector<Ref<Body>> followers;
    std::vector<SceneObject*> walk;             // scratch of the hierarchy walks, kept across runs
    std::vector<ColliderMirror> contactMirrors; // scratch of AnchorContacts, kept across runs
    std::vector<ColliderMirror> standIns;       // copies standing for game objects in this run
    bool launching = false;                     // launch actions are running (Record::Prepare)
};

} // namespace sc
