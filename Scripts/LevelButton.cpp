/*
 * Fills in one tile of the level list: Show takes the level's state from its caller, keeps the
 * number and open flag, and pushes texts, colours and pressability to the linked widgets, with
 * StarText supplying the star row.
 */
#include "Scripts/LevelButton.hpp"

#include <string>

namespace sc {

void LevelButton::Reflect(TypeBuilder<LevelButton>& t) {
    t.Field("button", &LevelButton::button)
        .Field("face", &LevelButton::face)
        .Field("number", &LevelButton::number)
        .Field("stars", &LevelButton::stars)
        .Group("Colours")
        .Field("openColor", &LevelButton::openColor)
        .Field("currentColor", &LevelButton::currentColor)
        .Field("lockedColor", &LevelButton::lockedColor)
        .Field("numberColor", &LevelButton::numberColor)
        .Field("lockedNumberColor", &LevelButton::lockedNumberColor)
        .Field("starColor", &LevelButton::starColor)
        .Field("unwonStarColor", &LevelButton::unwonStarColor)
        .Runtime("level", &LevelButton::level)
        .Runtime("open", &LevelButton::open);
}

// Any count is accepted: 3 or more gives three filled stars, 0 or less three hollow ones.
std::string StarText(int stars) {
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += i < stars ? "\u2605" : "\u2606";
    return text;
}

// Sets every property on each call, so a tile can be shown again after its level opens.
void LevelButton::Show(int shown, bool isOpen, bool current, std::optional<LevelResult> best) {
    level = shown;
    open = isOpen;
    number->SetText(std::to_string(shown));
    number->SetColor(isOpen ? numberColor : lockedNumberColor);
    // Locked wins over current: a level that is both gets lockedColor.
    face->SetColor(!isOpen ? lockedColor : current ? currentColor : openColor);
    button->SetInteractable(isOpen);
    // A locked level shows no stars at all: there is nothing yet to earn there.
    stars->sceneObject().SetActive(isOpen);
    // Without a best result this gives three hollow stars, tinted unwonStarColor below.
    stars->SetText(StarText(best ? best->stars : 0));
    stars->SetColor(best ? starColor : unwonStarColor);
}

} // namespace sc
