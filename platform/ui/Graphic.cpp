// Graphics, labels and images.
#include "platform/ui/Graphic.hpp"

#include "platform/ui/UiSystem.hpp"

#include <algorithm>

namespace sc {

template <>
const EnumInfo& EnumInfoOf<TextAnchor>() {
    // Each value is row * 3 + column, with rows from the top and columns from the left:
    // LowerCenter is 2 * 3 + 1 = 7.
    static const EnumInfo info{{{"UpperLeft", 0},
                                {"UpperCenter", 1},
                                {"UpperRight", 2},
                                {"MiddleLeft", 3},
                                {"MiddleCenter", 4},
                                {"MiddleRight", 5},
                                {"LowerLeft", 6},
                                {"LowerCenter", 7},
                                {"LowerRight", 8}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<FillMethod>() {
    static const EnumInfo info{{{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<ImageType>() {
    // Filled is 3, not 1, to agree with the enumerator's value.
    static const EnumInfo info{{{"Simple", 0}, {"Filled", 3}}};
    return info;
}

void Text::OnEnabledInternal() {
    SetParticipation(UiSystem::Get().texts, this, true);
}

void Text::OnDisabledInternal() {
    // Undoes the entry made on enabling, unless Find returns null.
    if (UiSystem* ui = UiSystem::Find()) SetParticipation(ui->texts, this, false);
}

void Image::SetFillAmount(float a) {
    // An easing that overshoots can pass values outside the range: 1.1 is stored as 1, -0.1 as 0.
    fillAmount_ = std::clamp(a, 0.0f, 1.0f);
}

} // namespace sc
