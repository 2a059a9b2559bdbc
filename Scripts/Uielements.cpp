#include "Scripts/Uielements.hpp"

#include "Scripts/Support.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/tween/EngineTweens.hpp"

namespace sc {

void Uielements::Reflect(TypeBuilder<Uielements>& t) {
    t.Field("_multiplayerText", &Uielements::_multiplayerText)
        .Field("_textMultph", &Uielements::_textMultph)
        .Field("_textLevelNumber", &Uielements::_textLevelNumber)
        .Runtime("_mulpthQueen", &Uielements::_mulpthQueen)
        .Runtime("_busy", &Uielements::_busy);
    t.Method("ShowUiText", &Uielements::ShowUiText);
}

void Uielements::Start() {
    // Shown as stored: the stored level is already the number the player sees.
    _textLevelNumber->SetText(std::to_string(PrefStore::GetInt("level")));
}

void Uielements::OnDisabled() {
    // The display routine stops with the behaviour; without this the banner would stay
    // "busy" for good and never start again once re-enabled. The queue is kept.
    _busy = false;
}

bool Uielements::HasText(int value) const {
    return value >= 0 && static_cast<std::size_t>(value) < _multiplayerText.size();
}

void Uielements::ReportMissingText(int value) const {
    DevLog::Error(Describe(*this) + ": no banner text for value " + std::to_string(value) +
                  " (_multiplayerText holds " + std::to_string(_multiplayerText.size()) + ")");
}

void Uielements::ShowUiText(int mulpt) {
    if (mulpt < 0) return;
    if (!HasText(mulpt)) {
        ReportMissingText(mulpt);
        return;
    }
    _mulpthQueen.push_back(mulpt);
    if (!_busy) StartRoutine(UiAnim());
}

Routine Uielements::UiAnim() {
    for (;;) {
        _busy = true;
        if (_mulpthQueen.empty()) {
            _busy = false;
            co_return;
        }
        const int v = _mulpthQueen.front();
        // The texts may have been shortened since the value was queued: drop it rather than
        // stall the queue behind it.
        if (!HasText(v)) {
            ReportMissingText(v);
            _mulpthQueen.erase(_mulpthQueen.begin());
            continue;
        }
        _textMultph->SetText(_multiplayerText[static_cast<std::size_t>(v)]);
        // Out past its size and back: the chain is news, and it pops.
        TweenScale(_textMultph->transform(), Vec3{1, 1, 1}, 0.25f)->SetEase(Ease::OutBack);
        co_await WaitSeconds{0.5f};
        co_await WaitSeconds{0.25f};
        TweenScale(_textMultph->transform(), Vec3{0, 0, 0}, 0.25f);
        co_await WaitSeconds{0.25f};
        _mulpthQueen.erase(_mulpthQueen.begin());
    }
}

} // namespace sc
