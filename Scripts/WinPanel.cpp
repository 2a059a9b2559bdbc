#include "Scripts/WinPanel.hpp"

#include "Scripts/Movements.hpp"
#include "Scripts/Player.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <string>

namespace sc {

void WinPanel::Reflect(TypeBuilder<WinPanel>& t) {
    t.Field("title", &WinPanel::title)
        .Field("stars", &WinPanel::stars)
        .Field("result", &WinPanel::result)
        .Field("caption", &WinPanel::caption)
        .Field("buttonText", &WinPanel::buttonText)
        .Field("hideWhileShown", &WinPanel::hideWhileShown)
        .Group("Text")
        .Field("lastTitle", &WinPanel::lastTitle)
        .Field("lastCaption", &WinPanel::lastCaption)
        .Field("lastButton", &WinPanel::lastButton);
}

int WinPanel::StarsFor(int throws, int cubes) {
    if (throws <= cubes) return 3;
    if (throws <= cubes + 2) return 2;
    return 1;
}

void WinPanel::OnEnabled() {
    for (auto& g : hideWhileShown)
        if (SceneObject* o = g.Get()) o->SetActive(false);
    Runner& r = Runner::Current();
    const auto* player = r.FindFirstActive<Player>();
    const auto* aim = r.FindFirstActive<Movements>();
    // Every numbered cube is absorbed by the time the goal opens: the player's number counts them.
    const int cubes = player ? player->Myindex - 1 : 0;
    const int throws = aim ? aim->throws : 0;
    const int best = player ? player->BestChain() : 0;
    const int won = StarsFor(throws, cubes);
    std::string shown;
    for (int i = 0; i < 3; ++i)
        shown += i < won ? "\u2605" : "\u2606";
    stars->SetText(shown);
    std::string line = std::to_string(throws) + (throws == 1 ? " throw" : " throws");
    if (best >= 2) line += "  \u2022  best chain x" + std::to_string(best);
    result->SetText(line);

    const Scene& level = Scenes::Active();
    const bool last = level.buildIndex() == Scenes::BuildCount() - 1;
    title->SetText(last ? lastTitle : "Level " + std::to_string(level.buildIndex()) + " done!");
    if (last) {
        caption->SetText(lastCaption);
        buttonText->SetText(lastButton);
    }
    Haptics::Pulse(runner(), HapticPulse::Win);
}

} // namespace sc
