// Ground that breaks away piece by piece while the level is played.
//
// The ground is a set of pieces under one parent, each a scene object with a rigid body
// (kinematic while in place), a mesh renderer and a mesh collider. At design time the
// command "Definied" collects the pieces (`_rbs`) and orders them by their distance from
// `tg`, nearest first, one piece per frame (`rigidbodies`); both lists are saved with the
// scene. "Stop Definied" stops the ordering (and a running shattering), "Show all items"
// switches every piece on and marks it for the throw preview.
//
// At play time the pieces fall in the reverse order, farthest from `tg` first: one every
// `_everyDownTime` seconds of game time (so nothing falls while the time scale is 0). A
// falling piece turns dynamic, its collider a trigger, and its object is switched off 50 s
// of real time later; the next `_countItemRedBeforedown` pieces in line are tinted as a
// warning. The pieces are let go on the physics clock, before the fixed step that reaches
// their time: a piece let go between two drawn frames would fall at another step at another
// frame rate, and the throw preview lets the same pieces go at the same steps
// (PreviewGroundPiece, from FallStep). Saved lists that break the pairing of `rigidbodies` with `_rbs` (an
// entry that is gone, a piece not in `_rbs` or listed twice, a piece of `_rbs` left out, a piece without its
// mesh renderer or mesh collider) give one error line per piece, naming it; that piece stays where it is and
// the rest of the ground still breaks away.
#pragma once

#include "Scripts/TouchToStart.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"

#include <cstddef>
#include <vector>

namespace sc {

class LevelDestroed : public Behaviour {
    SC_COMPONENT(LevelDestroed, Behaviour)
public:
    static void Reflect(TypeBuilder<LevelDestroed>& t);

    /// The colour of the pieces next in line.
    static constexpr Rgba kWarningTint{1, 0.3f, 0.2f, 1};
    /// Only the first this many ordered pieces are moved to their place among their siblings.
    static constexpr std::size_t kOrderedSiblings = 200;

    /// Parent of the ground pieces; "Definied" collects the pieces under it.
    Ref<Transform> _groundParent;
    /// Seconds of game time between two falling pieces.
    float _everyDownTime = 0;
    /// Pieces in line tinted when a piece starts to fall.
    int _countItemRedBeforedown = 5;
    /// Every piece, in the order collected.
    std::vector<Ref<Body>> _rbs;
    /// The target whose distance orders the pieces.
    Ref<Transform> tg;
    /// The pieces by distance to `tg`, nearest first; reversed at start-up.
    std::vector<Ref<Body>> rigidbodies;
    /// Filled at start-up: entry i belongs to the piece of rigidbodies[i].
    std::vector<Ref<MeshRenderer>> _meshRenderers;
    std::vector<Ref<MeshCollider>> _meshColliders;

    /// Design-time command "Definied": collects the active pieces under `_groundParent` and
    /// starts ordering them (DefinedGroupDist), one piece per frame.
    void Definied();
    /// Design-time command "Stop Definied": stops every routine of this behaviour, and the
    /// shattering.
    void StopDefinied();
    /// Design-time command "Show all items": switches every piece of `_rbs` on and gives
    /// the ones off the layer "Ground" a PredictionObject when they have none.
    void showAllitems();
    /// Orders `_rbs` into `rigidbodies`, one piece per frame; ties go to `_rbs` order. Then
    /// the first 200 pieces take their rank as their sibling index.
    Routine DefinedGroupDist();

    void Start() override;
    void AfterUpdate() override;
    void OnPhysicsStep() override;
    /// Switched off, it stops for good, as its routines would.
    void OnDisabled() override {
        shattering_ = false;
        heldForTouch_ = false;
    }

    /// Fixed steps since the shattering began (its first piece fell in the start-up).
    int StepsSoFar() const { return steps_; }
    /// Whether pieces are still to fall.
    bool Shattering() const { return shattering_; }
    /// The step count (StepsSoFar) before whose step piece `index` of `rigidbodies` falls; for
    /// a piece that already fell, one already passed. -1 when it will not fall.
    int FallStep(std::size_t index) const;

private:
    /// Reverses `rigidbodies` and lets the first piece fall; the rest follow on the physics clock.
    void ShatterGround();
    /// Whether the level's "touch to start" hint still holds the ground.
    bool HeldForTouch() const;
    /// Lets go every piece whose time has come by step `steps_`.
    void LetGoDue();
    /// The step count at which the piece in place `slot` of the falling order falls.
    int DueStep(std::size_t slot) const;
    void ShowAll(bool reportGone);
    /// Drops from `rigidbodies` every entry that breaks the pairing with `_rbs`, saying so.
    void KeepSoundPieces();
    /// Moves the piece of `remaining` nearest to `tg` to the end of `rigidbodies`; false
    /// when no piece is left.
    bool TakeNearest(std::vector<Ref<Body>>& remaining);

    /// Grows with every "Definied": an ordering that a newer one replaced ends.
    unsigned ordering_ = 0;
    // The shattering: on until the last piece fell or "Stop Definied"; the next piece in line,
    // the pieces skipped for being gone (the next one takes their turn), the steps since it began.
    bool shattering_ = false;
    // The level's "touch to start" hint, when it has one: the ground waits for the first touch.
    Ref<TouchToStart> touchGate_;
    bool heldForTouch_ = false;
    std::size_t next_ = 0;
    std::size_t skipped_ = 0;
    int steps_ = 0;
};

} // namespace sc
