#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/PredictionSystem.hpp"

#include <string>

namespace sc {

namespace {

// The class-wide show and hide lists live with the running engine, like the prediction
// module's own registries, so that each engine (each test) starts with empty lists.
struct DrawerLists final : EngineSystem {
    Event<> onShowAll;
    Event<> onHideAll;
};

DrawerLists& Lists() {
    return Runner::Current().System<DrawerLists>();
}

} // namespace

void TrajectoryPredictionDrawer::Reflect(TypeBuilder<TrajectoryPredictionDrawer>& t) {
    static const std::string menu =
        std::string(PredictionSystem::Path) + "Utility/Trajectory Prediction Drawer";
    t.Menu(menu.c_str()).Needs<PredictionObject>();
    t.Field("line", &TrajectoryPredictionDrawer::line).Required();
    t.Runtime("Target", &TrajectoryPredictionDrawer::target_);
    t.Runtime("IsClone", &TrajectoryPredictionDrawer::isClone_);
    t.Method("Show", &TrajectoryPredictionDrawer::Show);
    t.Method("Hide", &TrajectoryPredictionDrawer::Hide);
}

bool TrajectoryPredictionDrawer::Visibile() const {
    return line->enabled();
}

void TrajectoryPredictionDrawer::SetVisibile(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

void TrajectoryPredictionDrawer::Show() {
    line->SetEnabled(true);
}

void TrajectoryPredictionDrawer::Hide() {
    line->SetEnabled(false);
}

void TrajectoryPredictionDrawer::ShowAll() {
    Lists().onShowAll.Raise();
}

void TrajectoryPredictionDrawer::HideAll() {
    Lists().onHideAll.Raise();
}

Event<>& TrajectoryPredictionDrawer::OnShowAll() {
    return Lists().onShowAll;
}

Event<>& TrajectoryPredictionDrawer::OnHideAll() {
    return Lists().onHideAll;
}

void TrajectoryPredictionDrawer::OnCreate() {
    isClone_ = PredictionSystem::Clone::Flag();
    if (!isClone_) target_ = Get<PredictionObject>();
}

void TrajectoryPredictionDrawer::Start() {
    // A clone that a persistence rule kept on its copy must not record its own clone.
    if (isClone_) return;
    line->SetWorldSpace(true);
    timeline_ = PredictionSystem::Record::Objects::Add(target_.Checked());
    PredictionSystem::OnSimulate() += {this, &TrajectoryPredictionDrawer::PredictionSimulateCallback};
    OnShowAll() += {this, &TrajectoryPredictionDrawer::Show};
    OnHideAll() += {this, &TrajectoryPredictionDrawer::Hide};
    registered_ = true;
}

void TrajectoryPredictionDrawer::OnDestroyed() {
    // A clone, or a drawer destroyed before its first frame, holds nothing to hand back.
    if (isClone_ || !registered_) return;
    registered_ = false;
    PredictionSystem::Record::Objects::Remove(timeline_);
    PredictionSystem::OnSimulate() -= {this, &TrajectoryPredictionDrawer::PredictionSimulateCallback};
    OnShowAll() -= {this, &TrajectoryPredictionDrawer::Show};
    OnHideAll() -= {this, &TrajectoryPredictionDrawer::Hide};
}

void TrajectoryPredictionDrawer::PredictionSimulateCallback(int /*iterations*/) {
    LineRenderer& l = line.Checked();
    const PredictionTimeline& recorded = *timeline_;
    const int count = recorded.Count();
    l.SetPointCount(count);
    for (int i = 0; i < count; ++i)
        l.SetPoint(i, recorded[static_cast<std::size_t>(i)].Position());
}

} // namespace sc
