// Graphics, labels and images.
#include "platform/ui/Graphic.hpp"

#include "platform/ui/UiSystem.hpp"

#include <algorithm>

namespace sc {

template <>
const EnumInfo& EnumInfoOf<TextAlign>() {
    static const EnumInfo info{{{"TopLeft", 0},
                                {"Top", 1},
                                {"TopRight", 2},
                                {"Left", 3},
                                {"Center", 4},
                                {"Right", 5},
                                {"BottomLeft", 6},
                                {"Bottom", 7},
                                {"BottomRight", 8}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<FillDirection>() {
    static const EnumInfo info{{{"Across", 0}, {"Up", 1}, {"Around", 2}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<ImageMode>() {
    static const EnumInfo info{{{"Plain", int(ImageMode::Plain)}, {"Fill", int(ImageMode::Fill)}}};
    return info;
}

void Label::OnEnabledInternal() {
    // This list feeds the world-label pass of UiSystem::Contribute; labels under a screen canvas
    // join it too, but that pass skips them because the canvas walk draws them.
    SetParticipation(UiSystem::Of(runner()).labels, this, true);
}

void Label::OnDisabledInternal() {
    // Without a runner or a UI system there is no list to leave.
    if (UiSystem* ui = UiSystem::FindIn(FindRunner())) SetParticipation(ui->labels, this, false);
}

void Image::SetFillAmount(float a) {
    // 1.3 is stored as 1 and -0.2 as 0, so an overshooting tween stays in range.
    fillAmount_ = std::clamp(a, 0.0f, 1.0f);
}

} // namespace sc
