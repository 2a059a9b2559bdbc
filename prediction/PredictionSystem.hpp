// The trajectory-prediction module: where will things be after a number of physics steps?
//
// Every object that carries a PredictionObject (an original) gets a stripped copy (its clone)
// in a prediction scene of its kind ("Prediction 2D" or "Prediction 3D"), a scene with a private
// physics world that the frame loop never steps. A run (Simulate) brings every clone to its
// original's present state, resets and launches the spawned copies of templates, steps the
// prediction worlds a number of fixed steps and records the poses of the watched clones and
// copies into timelines after every step, then tells its listeners.
//
// All of the module's state (controllers, registries, the clone flag, the persistent types, the
// completion event) is class-wide: it lives in an engine system of the running engine, made on
// first use together with the load-time preparation, and goes with the engine. The app runs the
// preparation (PredictionSystem::Initialize()) on every engine it makes, before the first scene
// loads (app/GameEngine.cpp); a program that does not finds it done at its first use of the
// module instead.
//
// Everything runs on the main thread. Failures are exceptions that reach the caller
// (PredictionErrors.hpp).
// Depends on: platform/core (objects, scenes, time), platform/physics (bodies, colliders, the
// scenes' physics handles).
#pragma once

#include "platform/core/Event.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "prediction/Data/PredictionTimeline.hpp"
#include "prediction/PredictionErrors.hpp"
#include "prediction/PredictionMap.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>

namespace sc {

class PredictionObject;
class PredictionContactProbe;
/// Access to the module-internal operations for the module's own tests; defined there only.
struct PredictionInternals;

/// The kind of physics world an object lives in, and so the prediction scene of its clone.
enum class PredictionPhysicsMode : std::int32_t {
    Physics2D = 0,
    Physics3D = 1,
};
template <>
const EnumInfo& EnumInfoOf<PredictionPhysicsMode>();

/// The platform's setting for the private physics world a scene is created with.
using ScenePhysicsMode = PrivatePhysics;

class PredictionSystem {
public:
    PredictionSystem() = delete;

    /// Prefix of the design-time menu entries of the module's behaviours.
    static constexpr const char* Path = "Prediction System/";

    /// Physics3D when `object` or a descendant (inactive ones included) has a 3D collider, else
    /// Physics2D when one has a 2D collider, else `fallback` (Physics3D when not given).
    static PredictionPhysicsMode CheckPhysicsMode(const SceneObject& object);
    static PredictionPhysicsMode CheckPhysicsMode(const SceneObject& object, PredictionPhysicsMode fallback);
    /// Physics2D → Physics2D, Physics3D → Physics3D; any other value raises
    /// PredictionNotImplementedError.
    static ScenePhysicsMode ConvertPhysicsMode(PredictionPhysicsMode mode);

    class Scenes;
    class Objects;
    class Clone;
    class Record;

    /// Told the number of steps that the finished run was asked for.
    using SimualateDelegate = Callback<int>;
    /// Raised once at the end of every Simulate. Subscribe with
    /// `PredictionSystem::OnSimulate() += {this, &Drawer::Redraw};` (unsubscribed with -= and
    /// the same target and operation), or a lambda through its token:
    /// `auto token = PredictionSystem::OnSimulate().Subscribe([&](int n) { ... });`.
    static Event<int>& OnSimulate();

    /// One prediction run of `iterations` fixed steps (none when 0 or negative): anchor the
    /// clones, prepare the recordings, then per step advance every prediction world by the
    /// platform's fixed step and record, then finish the recordings and raise OnSimulate with
    /// `iterations` as given. A failure in a step ends the run there and reaches the caller.
    /// Allocates nothing once the registrations and timelines are warm.
    static void Simulate(int iterations);

    /// Raised during a run after every step's recording, with the number of steps done so far
    /// (1 for the first). A listener may end the run there with EndRun.
    static Event<int>& OnStep();
    /// Called during a run (from OnStep or a rule's hook): no step follows the current one; the
    /// recordings are finished and OnSimulate is raised as after a full run. Outside a run it
    /// does nothing.
    static void EndRun();
    /// The steps the current run has done, or the last run did.
    static int StepsDone();
    /// Whether a run begun now could differ from the last one for something other than its
    /// callers' own inputs: an original that took part in it or sat it out has moved since it
    /// began (its transform or its body changed), and stands within the reach of that run's
    /// spawned copies or came within it during the run (a run without copies to follow: any
    /// original). True before the first run and once the registry of pairs changed. For callers
    /// that keep a preview standing while nothing in the throw's way moves. Allocates nothing.
    static bool ReachChanged();
    /// Whether something in the last run moved by itself within the reach of its spawned copies
    /// (a body awake, a patrol), or a rule in it acted on the game's clock: a run begun a step
    /// earlier or later would then differ. True before the first run, and for a run without
    /// copies to follow.
    static bool ReachMoving();
    /// For a rule during a run: what it did follows the game's step count (a piece let go at
    /// the step the game will let it go), so the run holds only for the game's present step.
    static void NoteOnClock();

    /// The load-time preparation: makes the two controllers and has them listen for scene
    /// unloads. Call once after creating the Runner, before the first scene loads; later calls
    /// (and every first use of the module) find it done.
    static void Initialize();

private:
    // The class-wide state of the running engine (PredictionState.hpp), made on first use
    // together with the load-time preparation.
    struct State;
    static State& GetState();
    static void OnLoad();

    // The marked behaviours of clones and copies (IPredictionPersistantObject): registered with
    // their clone or copy, begun at the start of every run (the clones' after anchoring, each
    // copy's before its launch; `copy` null means the clones'), stepped before every step.
    static void AddRules(SceneObject& root, bool spawned);
    static void DropGoneRules();
    static void BeginRules(const SceneObject* copy);
    static void StepRules();
    // Marks the bodies whose transforms someone reads during a run (Follow), as the run
    // holds back the others' transforms until it ends.
    static void FollowWatched();
    static void Follow(SceneObject* root);
};

// --- Scenes --------------------------------------------------------------------------------

/// The two prediction scenes and their controllers.
class PredictionSystem::Scenes {
public:
    Scenes() = delete;

    /// Common stem of the two scene names.
    static constexpr const char* ID = "Prediction";

    /// `Controller<>` is the abstract controller of a scene; `Controller<T>` adds the scene's
    /// physics world, T being the platform's handle of a 2D or 3D world.
    template <class T = void>
    class Controller;
    class Physics2DController;
    class Physics3DController;

    /// The controller of "Prediction 2D" / "Prediction 3D"; the same objects for the whole run.
    static Physics2DController& Physics2D();
    static Physics3DController& Physics3D();
    /// The controller of `mode`; any other value raises PredictionNotImplementedError.
    static Controller<>& Get(PredictionPhysicsMode mode);

private:
    friend class PredictionSystem;
    friend struct PredictionInternals;
    /// Once per step of a run: the loaded 2D world, then the loaded 3D world, each advanced by
    /// `time` seconds.
    static void Simulate(float time);
    /// At load: each controller starts listening for scene unloads.
    static void Prepare();
};

template <>
class PredictionSystem::Scenes::Controller<void> {
public:
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    /// Name of the scene that this controller creates.
    const std::string& ID() const { return id_; }
    /// The scene created last; empty before the first Load, stale after its unload.
    const std::weak_ptr<Scene>& SceneHandle() const { return sceneHandle_; }
    /// From a successful Load until the platform reports this scene unloaded.
    bool IsLoaded() const { return isLoaded_; }

    /// The private physics world the scene is created with.
    virtual ScenePhysicsMode LocalPhysicsMode() const = 0;
    /// Advances the scene's physics world by `time` seconds.
    virtual void Simulate(float time) = 0;

    /// Load() unless loaded.
    void Validate();

protected:
    explicit Controller(std::string id) : id_(std::move(id)) {}
    void SetID(std::string id) { id_ = std::move(id); }
    /// Module-internal: creates the scene, named ID(), with its private world. Raises
    /// PredictionError "<ID> Already Loaded" when loaded; nothing changes then.
    virtual void Load();

private:
    friend class PredictionSystem;
    friend struct PredictionInternals;
    /// Listen for scene unloads (never undone).
    void Prepare();
    void UnloadCallback(Scene& scene);

    std::string id_;
    std::weak_ptr<Scene> sceneHandle_;
    std::uint64_t sceneId_ = 0; // the platform's identity of sceneHandle_, kept once it is stale
    bool isLoaded_ = false;
};

template <class T>
class PredictionSystem::Scenes::Controller : public Controller<void> {
public:
    /// The world of the created scene; meaningful only while IsLoaded().
    const T& Physics() const { return physics_; }

protected:
    void Load() override {
        Controller<void>::Load();
        physics_ = GetPhysicsScene(*SceneHandle().lock());
    }

protected:
    using Controller<void>::Controller;
    /// The physics world that belongs to `scene`.
    virtual T GetPhysicsScene(Scene& scene) const = 0;
    /// Stepping changes the world, not the handle; derived classes step through this.
    T& StepHandle() { return physics_; }

private:
    T physics_{};
};

class PredictionSystem::Scenes::Physics2DController final : public Controller<PhysicsScene2D> {
public:
    explicit Physics2DController(std::string id) : Controller<PhysicsScene2D>(std::move(id)) {}
    ScenePhysicsMode LocalPhysicsMode() const override { return ScenePhysicsMode::Physics2D; }
    /// The world's refusal to step (an invalid handle) is not a failure of the run.
    void Simulate(float step) override { static_cast<void>(StepHandle().Simulate(step)); }

protected:
    PhysicsScene2D GetPhysicsScene(Scene& scene) const override { return sc::Physics2DOf(scene); }
};

class PredictionSystem::Scenes::Physics3DController final : public Controller<PhysicsScene> {
public:
    explicit Physics3DController(std::string id) : Controller<PhysicsScene>(std::move(id)) {}
    ScenePhysicsMode LocalPhysicsMode() const override { return ScenePhysicsMode::Physics3D; }
    void Simulate(float step) override { StepHandle().Simulate(step); }

protected:
    PhysicsScene GetPhysicsScene(Scene& scene) const override { return sc::PhysicsOf(scene); }
};

// --- Objects -------------------------------------------------------------------------------

/// The registry of original → clone pairs, and anchoring.
class PredictionSystem::Objects {
public:
    Objects() = delete;

    /// Original → clone, keyed by the original's identity, in registration order.
    using Map = PredictionMap<Ref<PredictionObject>, Ref<PredictionObject>>;
    static const Map& Collection();

    /// Makes the clone of `target` in the prediction scene of `mode`, links the two and
    /// registers the pair; returns the clone. Raises PredictionArgumentError when `target` is
    /// already registered (before anything is made) and PredictionNotImplementedError for a
    /// value that is not a mode.
    static PredictionObject& Add(PredictionObject& target, PredictionPhysicsMode mode);
    /// Unregisters `target` and destroys its clone at the end of the frame; false (and nothing
    /// destroyed) when `target` was not registered.
    static bool Remove(PredictionObject& target);

    /// Brings every clone to its original's present state: pose and scale, and the rigid
    /// bodies' full dynamic state (an original's body, not its transform, gives the pose then).
    /// Pairs whose original or clone is gone are skipped.
    static void Anchor();

    /// A part of an original's hierarchy and its counterpart in the clone, paired when the clone
    /// is made: by position in the hierarchy, and among the colliders of an object by order.
    template <class T>
    struct Link {
        Ref<T> original;
        Ref<T> copy;
    };

private:
    friend class PredictionSystem;
    friend class PredictionSystem::Scenes::Controller<void>;
    friend struct PredictionInternals;
    /// Forgets every pair; touches no object.
    static void Clear();
    /// The steps of Anchor. Each writes only what differs, so a resting clone that
    /// already matches its resting original is not woken.
    static void AnchorTransform(const Transform& original, Transform& copy);
    /// The local scale alone: what Anchor copies of the transform of an original whose rigid
    /// body carries its pose.
    static void AnchorScale(const Transform& original, Transform& copy);
    /// The copy's body takes the state the original's body starts its next step from: a move of
    /// the original's transform since its last step is taken into that body first. False when
    /// either has no body in a world (nothing is copied then).
    static bool AnchorRigidbody(Body& original, Body& copy);
    static bool AnchorRigidbody2D(Body2D& original, Body2D& copy);
    /// The trigger and enabled flags of every collider of `original`'s hierarchy (3D and 2D),
    /// and the active flags of its descendants that hold colliders, onto their counterparts on
    /// the clone: a gate that opened or a cube that turned solid in the game does so in the
    /// preview too. Only differing values are written: a trigger change rebuilds the body's
    /// pairs. Part of Anchor, ahead of the bodies (a collider that comes or goes rebuilds its
    /// body, and the body copy then starts from the original's state).
    static void AnchorColliders(PredictionObject& original);
    static void AnchorPair(PredictionObject& original, PredictionObject& clone);
    /// The clones taking part in the run take their originals' contacts with each other (once
    /// the run's clones are known, before its first step): a clone's body state alone would
    /// step on from the contacts its world kept (another run's, or none).
    static void AnchorContacts();
    // Colliders added to an original after its clone was made are mirrored by a fresh clone.
    static void Snapshot(PredictionObject& original);
    static bool Restructured(const PredictionObject& original);
    static PredictionObject* Remirror(PredictionObject& original);
    // Resting clones out of the spawned copies' reach stay out of a run (PredictionReach.cpp).
    static bool Cullable(PredictionObject& original);
    static void ReachBounds(PredictionObject& original);
    static void Reach(bool start, int stepsLeft);
    static void ReachStart();
    static void ReachAgain();
    static void ReachEveryPair(bool start);
    static bool Watch(PredictionObject& original);
    static void Unwatch(PredictionObject& original);
    static bool ReachOutdated();
    // What the runs leave for ReachChanged: the pairs' stamps as anchored, the copies' reach at
    // every look, and whether the clones that move by themselves came within it.
    static void NoteAnchored(PredictionObject& original);
    static void NoteMovers();
    static void NoteReach();
    static bool ReachChanged();
    static bool ReachMoving();
    static void LinkHierarchy(SceneObject& original, SceneObject& copy, bool root, PredictionObject& owner);
};

// --- Clone ---------------------------------------------------------------------------------

/// The clone maker, and the rule which components a clone keeps.
class PredictionSystem::Clone {
public:
    Clone() = delete;

    /// Asked about a component of a copy that no fixed rule keeps: true keeps it. `root` is the
    /// root of the copy, also for components on its descendants.
    using EvaluateComponentPersistenceDelegate = std::function<bool(SceneObject& root, Component& component)>;

    /// True exactly while Retrieve runs: creation hooks read it to learn that their object is
    /// being copied into a prediction scene.
    static bool Flag();
    /// Component types kept on clones, matched by exact type (a derived type is not a member).
    /// Starts with Transform, Body and Body2D. Changes affect later clones only.
    static std::unordered_set<std::type_index>& PersistentComponents();
    /// Optional last rule; empty at start. Changes affect later clones only.
    static EvaluateComponentPersistenceDelegate& EvaluateComponentPersistence();

private:
    friend class PredictionSystem;
    friend class PredictionSystem::Objects;
    friend class PredictionSystem::Record;
    friend struct PredictionInternals;
    /// A copy of `source` with its descendants, named exactly like it, placed at
    /// its world pose in the prediction scene of `mode` (created first when needed), stripped to
    /// colliders, rigid bodies, marked and persistent components. Returns its root.
    static SceneObject& Retrieve(SceneObject& source, PredictionPhysicsMode mode);
    static void DestoryAllNonPersistentComponents(SceneObject& object);
};

// --- Record --------------------------------------------------------------------------------

/// The recording registries: who is watched, and the timelines that a run fills.
class PredictionSystem::Record {
public:
    Record() = delete;

    class Objects;
    class Prefabs;

private:
    friend class PredictionSystem;
    friend class PredictionSystem::Scenes::Controller<void>;
    friend struct PredictionInternals;
    // The phases of a run, each Objects' first, then Prefabs'.
    /// Once before the first step.
    static void Prepare();
    /// After every step.
    static void Iterate();
    /// Once after the last step.
    static void Finish();
    /// When a prediction scene was unloaded.
    static void Clear();
};

/// Records the clone of an original: what the object itself will do from its present state.
class PredictionSystem::Record::Objects {
public:
    Objects() = delete;

    /// Timeline → the original it records, keyed by timeline identity.
    using Map = PredictionMap<std::shared_ptr<PredictionTimeline>, Ref<PredictionObject>>;
    static const Map& Collection();

    /// Starts recording the clone of `target`; the timeline is shared with the caller, who keeps
    /// it to read it and to end the registration. Raises PredictionArgumentError
    /// "Cannot Record A Clone, Please Pass in the Original Object" for a clone.
    static std::shared_ptr<PredictionTimeline> Add(PredictionObject& target);
    /// Stops recording; the timeline keeps its entries. False when it was not registered.
    static bool Remove(const std::shared_ptr<PredictionTimeline>& timeline);

private:
    friend class PredictionSystem;
    friend class PredictionSystem::Record;
    // The phases of a run.
    static void Prepare();
    static void Iterate();
    static void Finish();
    static void Clear();
};

/// Records a spawned copy of a template: what a projectile would do if it were fired now.
class PredictionSystem::Record::Prefabs {
public:
    Prefabs() = delete;

    class Entry;
    /// Launches the copy at the start of every run: may move it and push its rigid body.
    using LaunchAction = std::function<void(SceneObject& instance)>;

    /// Timeline → entry, keyed by timeline identity.
    using Map = PredictionMap<std::shared_ptr<PredictionTimeline>, std::shared_ptr<Entry>>;
    static const Map& Collection();

    /// Add(prefab, CheckPhysicsMode(prefab, Physics3D), action).
    static std::shared_ptr<PredictionTimeline> Add(SceneObject& prefab, LaunchAction action);
    /// Makes an inactive copy of `prefab` in the prediction scene of `mode` and records it in
    /// every run. `action` is required (PredictionArgumentError when empty). The registry owns
    /// the copy; the caller removes the registration when done with it.
    static std::shared_ptr<PredictionTimeline> Add(SceneObject& prefab, PredictionPhysicsMode mode,
                                                   LaunchAction action);
    /// Destroys the copy at the end of the frame and stops recording; false (and nothing
    /// destroyed) when the timeline was not registered.
    static bool Remove(const std::shared_ptr<PredictionTimeline>& timeline);
    /// Whether `timeline` is a live registration (Remove and a prediction-scene unload end it).
    static bool IsRegistered(const std::shared_ptr<PredictionTimeline>& timeline);
    /// For a launch action that sets its copy to the state of a game object (a shooter's
    /// projectile taking the state of the cube it stands for): in this run the copy also steps
    /// on from the solid contacts that `original` has with the mirrored objects, as a clone does
    /// from its original's, so that it pushes against a box it rests on and slides on the
    /// ground as the game object will. The colliders on the two objects themselves are paired
    /// in their order. Outside a launch action it does nothing.
    static void StandsFor(SceneObject& copy, const SceneObject& original);

private:
    friend class PredictionSystem;
    friend class PredictionSystem::Record;
    // The phases of a run. Launch actions run inside Prepare, while the registry is walked:
    // they must not add or remove registrations here.
    static void Prepare();
    static void Iterate();
    static void Finish();
    static void Clear();
};

/// One spawned copy of a template, held by reference by its registry.
class PredictionSystem::Record::Prefabs::Entry {
public:
    /// Module-internal. Looks up the rigid bodies on `instance` itself once.
    Entry(SceneObject& prefab, SceneObject& instance, LaunchAction action);

    /// The template; its world pose is read at the start of every run.
    SceneObject* Prefab() const { return prefab_.Get(); }
    /// The spawned copy, owned by the registry.
    SceneObject* Instance() const { return instance_.Get(); }
    sc::Body* Rigidbody() const { return rigidbody_.Get(); }
    sc::Body2D* Rigidbody2D() const { return rigidbody2D_.Get(); }
    const LaunchAction& Action() const { return action_; }
    /// Module-internal: notes the copy's first solid contact in each step.
    PredictionContactProbe* Probe() const;

    /// The copy's current world pose.
    Vec3 Position() const { return instance_->transform().position(); }
    Quat Rotation() const { return instance_->transform().rotation(); }

private:
    friend class PredictionSystem;
    friend class PredictionSystem::Record::Prefabs;
    /// Back to the template's pose at rest, active, launched.
    void Prepare();
    /// Deactivated where the run left it.
    void Finish();

    Ref<SceneObject> prefab_{"Prefab"};
    Ref<SceneObject> instance_{"Instance"};
    Ref<sc::Body> rigidbody_{"Rigidbody"};
    Ref<sc::Body2D> rigidbody2D_{"Rigidbody2D"};
    Ref<Component> probe_{"Probe"}; // the copy's PredictionContactProbe, looked up once: read every step
    LaunchAction action_;
};

} // namespace sc
