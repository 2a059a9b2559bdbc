// Shows, as a line in the world, the path that the last prediction run simulated for the
// object this behaviour sits on.
//
// The drawer needs the object's PredictionObject (added ahead of it when missing; it cannot
// be removed while the drawer is there). Before its first frame it asks the recording for a
// timeline of that original and listens for finished runs; after every run it copies the
// recorded positions into `line`, and at no other time. Whether the line shows is a separate
// matter: Show/Hide on one drawer, ShowAll/HideAll on every registered one (the projectile
// shooters show them while the player aims and hide them after a shot).
//
// A drawer made while the prediction system copies its object into a prediction scene is a
// clone: it registers nothing, and its destruction releases nothing.
#pragma once

#include "platform/core/Event.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Renderers.hpp"
#include "prediction/Data/PredictionTimeline.hpp"
#include "prediction/Objects/PredictionObject.hpp"

#include <memory>

namespace sc {

class TrajectoryPredictionDrawer : public Behaviour {
    SC_COMPONENT(TrajectoryPredictionDrawer, Behaviour)
public:
    static void Reflect(TypeBuilder<TrajectoryPredictionDrawer>& t);

    /// Scene data: the line that shows the path. Its look is the designer's; the drawer sets
    /// only its points, its world-space flag (once) and its enabled flag.
    Ref<LineRenderer> line;

    /// The watched original: the PredictionObject of this drawer's object; null on a clone.
    PredictionObject* Target() const { return target_.Get(); }
    /// Made while the prediction system was copying this drawer's object.
    bool IsClone() const { return isClone_; }
    /// The recording of Target, shared with the registry; null until the first frame.
    const std::shared_ptr<PredictionTimeline>& Timeline() const { return timeline_; }

    /// The enabled flag of `line`; setting it calls Show or Hide.
    bool Visibile() const;
    void SetVisibile(bool visible);
    void Show();
    void Hide();

    /// Calls Show / Hide of every registered drawer, in the order they registered.
    static void ShowAll();
    static void HideAll();
    /// The class-wide lists behind ShowAll and HideAll (of the running engine); subscribe and
    /// unsubscribe with += and -=.
    static Event<>& OnShowAll();
    static Event<>& OnHideAll();

    void OnCreate() override;
    void Start() override;
    void OnDestroyed() override;

protected:
    void SetTarget(PredictionObject* target) { target_ = target; }
    void SetIsClone(bool isClone) { isClone_ = isClone; }

private:
    /// Told the end of every prediction run. The point count comes from the timeline, not
    /// from `iterations`.
    void PredictionSimulateCallback(int iterations);

    Ref<PredictionObject> target_;
    std::shared_ptr<PredictionTimeline> timeline_;
    bool isClone_ = false;
    /// Start ran to its end: the timeline and the three subscriptions are held.
    bool registered_ = false;
};

} // namespace sc
