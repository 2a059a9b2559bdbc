// Marker of components that survive on prediction clones, and the way a game keeps its rules
// in the preview.
#pragma once

namespace sc {

/// A component class that also derives from this interface is kept when a clone (or a spawned
/// copy of a template) is stripped, whatever its type.
///
/// On a clone or a copy, a behaviour so marked is how a game keeps the rules that change a
/// flight true in the preview: during every prediction run its OnPhysicsStep runs before each
/// step of its prediction world, and its OnTriggerEntry / OnCollision (and the 2D forms) run for
/// the contacts that began in that step, exactly as the frame loop runs them for game scenes.
/// The frame loop itself never runs OnPhysicsStep in a prediction scene. Such hooks must act on
/// the prediction scene alone (the clones, the copies and the rule's own state): no log lines,
/// no UI, no scene loads, no stored values. Game objects may be read.
class IPredictionPersistantObject {
public:
    virtual ~IPredictionPersistantObject() = default;

    /// At the start of every run, on each marked component of a clone or a copy whose object
    /// takes part: clones after they took their originals' state, a copy after it was put back at
    /// its template's pose and before it is launched. The place to take the rule's state from
    /// the game afresh and to undo what the last run changed. Nothing by default.
    virtual void OnPredictionBegin() {}
    /// True on a rule that moves its clone during a run by itself (a patrol along a path): the
    /// clone then takes part in every run, since where it stands when a run begins says nothing
    /// of where it goes. Asked once, when the clone is made. False by default.
    virtual bool MovesDuringRuns() const { return false; }

protected:
    IPredictionPersistantObject() = default;
    IPredictionPersistantObject(const IPredictionPersistantObject&) = default;
    IPredictionPersistantObject& operator=(const IPredictionPersistantObject&) = default;
};

} // namespace sc
