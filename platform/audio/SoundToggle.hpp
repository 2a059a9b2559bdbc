// The HUD's sound switch: its button calls ToggleMute, which flips the stored mute switch
// (Sound::kMuteKey) and shows the state on its label.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/ui/Graphic.hpp"

#include <string>

namespace sc {

class SoundToggle : public Behaviour {
    SC_COMPONENT(SoundToggle, Behaviour)
public:
    static void Reflect(TypeBuilder<SoundToggle>& t);

    /// Shows the state: `soundOnText` or `mutedText`. Optional.
    Ref<Label> label;
    std::string soundOnText = "\u266A On";
    std::string mutedText = "\u266A Off";

    /// Mutes the game when it plays sound, and the other way round.
    void ToggleMute();
    void Start() override;

private:
    void ShowState();
};

} // namespace sc
