// Canvas, rectangle placement and canvas groups.
#include "platform/ui/Canvas.hpp"

#include "platform/ui/UiSystem.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<CanvasPlacement>() {
    static const EnumInfo info{
        {{"Screen", int(CanvasPlacement::Screen)}, {"World", int(CanvasPlacement::World)}}};
    return info;
}

float Canvas::ScaleFactor(Vec2 screenSize) const {
    // A zero or negative size would bring a division by zero or a log2 without a finite result
    // into CanvasScaleFactor; scale 1 is returned instead.
    if (screenSize.x <= 0 || screenSize.y <= 0 || designSize_.x <= 0 || designSize_.y <= 0) return 1.0f;
    return CanvasScaleFactor(screenSize, designSize_, heightWeight_);
}

void Canvas::OnEnabledInternal() {
    SetParticipation(UiSystem::Of(runner()).canvases, this, true);
}

void Canvas::OnDisabledInternal() {
    // FindIn, unlike Of, does not create the system just to take this canvas off its list.
    if (UiSystem* ui = UiSystem::FindIn(FindRunner())) SetParticipation(ui->canvases, this, false);
}

} // namespace sc
