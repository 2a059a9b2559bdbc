/*
 * Fills the panel's labels when it is enabled, reading the throws, the par and the best chain from
 * the first active Movements, LevelSystem and Player the runner finds. Those numbers make the
 * stars and the result line, the kept result helps decide the record line, and the scene's build
 * index chooses between the ordinary and the last-level texts.
 */
#include "Scripts/WinPanel.hpp"

#include "Scripts/LevelButton.hpp"
#include "Scripts/LevelResults.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/Player.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <string>

namespace sc {

namespace {
std::string Throws(int n) {
    return std::to_string(n) + (n == 1 ? " throw" : " throws");
}
} // namespace

void WinPanel::Reflect(TypeBuilder<WinPanel>& t) {
    t.Field("title", &WinPanel::title)
        .Field("stars", &WinPanel::stars)
        .Field("result", &WinPanel::result)
        .Field("record", &WinPanel::record)
        .Field("caption", &WinPanel::caption)
        .Field("buttonText", &WinPanel::buttonText)
        .Field("hideWhileShown", &WinPanel::hideWhileShown)
        .Group("Text")
        .Field("lastTitle", &WinPanel::lastTitle)
        .Field("lastCaption", &WinPanel::lastCaption)
        .Field("lastButton", &WinPanel::lastButton);
}

void WinPanel::OnEnabled() {
    for (auto& g : hideWhileShown)
        if (SceneObject* o = g.Get()) o->SetActive(false);
    Runner& r = runner();
    const auto* player = r.FindFirstActive<Player>();
    const auto* aim = r.FindFirstActive<Movements>();
    const auto* system = r.FindFirstActive<LevelSystem>();
    // An object that is not found counts as zero, which also leaves its par or chain out of the
    // line below.
    const int throws = aim ? aim->throws : 0;
    const int par = system ? system->par : 0;
    const int best = player ? player->BestChain() : 0;
    stars->SetText(StarText(LevelResults::StarsFor(throws, par)));
    // 3 throws, a par of 4 and a chain of 2 give "3 throws, par 4  •  chain x2".
    std::string line = Throws(throws);
    if (par > 0) line += ", par " + std::to_string(par);
    if (best >= 2) line += "  \u2022  chain x" + std::to_string(best);
    result->SetText(line);

    const Scene& level = Scenes::Active();
    // The level system kept this win before the panel showed: a kept result better than it is
    // an earlier one.
    const auto kept = LevelResults::Best(level.buildIndex());
    std::string recordLine;
    if (system && system->newBest && kept && system->hadResult) recordLine = "New best!";
    // A kept 2 against 3 throws now gives "Best: 2 throws"; equal counts leave the line as the
    // step above set it.
    if (kept && kept->throws < throws) recordLine = "Best: " + Throws(kept->throws);
    record->SetText(recordLine);

    // Build indices count from zero: with 5 scenes, index 4 is the last, and index 3 gives "Level
    // 3 done!".
    const bool last = level.buildIndex() == Scenes::BuildCount() - 1;
    title->SetText(last ? lastTitle : "Level " + std::to_string(level.buildIndex()) + " done!");
    if (last) {
        caption->SetText(lastCaption);
        buttonText->SetText(lastButton);
    }
    Haptics::Pulse(runner(), HapticPulse::Win);
}

} // namespace sc
