// The multiplier banner and the level label. Every absorption after the first of one throw
// queues a value; the banner shows the text of each queued value in turn, one per second,
// popping in and out, so that quick successive absorptions are all seen in order.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

#include <string>
#include <vector>

namespace sc {

class Uielements : public Behaviour {
    SC_COMPONENT(Uielements, Behaviour)
public:
    static void Reflect(TypeBuilder<Uielements>& t);

    /// Queues `mulpt` for the banner (negative values are ignored) and makes sure the
    /// display routine runs. A value without a text in `_multiplayerText` is an error line
    /// and queues nothing.
    void ShowUiText(int mulpt);

    void Start() override;
    void OnDisabled() override;

    const std::vector<int>& Queue() const { return _mulpthQueen; }
    bool Busy() const { return _busy; }

private:
    Routine UiAnim();
    bool HasText(int value) const;
    void ReportMissingText(int value) const;

    std::vector<std::string> _multiplayerText;
    Ref<Label> _textMultph;
    Ref<Label> _textLevelNumber;
    std::vector<int> _mulpthQueen;
    bool _busy = false;
};

} // namespace sc
