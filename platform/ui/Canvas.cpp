// Canvas, rectangle placement and canvas groups.
#include "platform/ui/Canvas.hpp"

#include "platform/ui/UiSystem.hpp"

namespace sc {

template <>
const EnumInfo& EnumInfoOf<RenderMode>() {
    // Values are written out because they skip 1: WorldSpace is 2, as in the enum.
    static const EnumInfo info{{{"ScreenSpaceOverlay", 0}, {"WorldSpace", 2}}};
    return info;
}

float Canvas::ScaleFactor(Vec2 screenSize) const {
    // The ratios below go through log2, so a zero or negative size must not reach them.
    if (screenSize.x <= 0 || screenSize.y <= 0 || referenceResolution_.x <= 0 || referenceResolution_.y <= 0)
        return 1.0f;
    return CanvasScaleFactor(screenSize, referenceResolution_, matchWidthOrHeight_);
}

void Canvas::OnEnabledInternal() {
    SetParticipation(UiSystem::Get().canvases, this, true);
}

void Canvas::OnDisabledInternal() {
    // Find may give null, and then there is no list to leave.
    if (UiSystem* ui = UiSystem::Find()) SetParticipation(ui->canvases, this, false);
}

} // namespace sc
