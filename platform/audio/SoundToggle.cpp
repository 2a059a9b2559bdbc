/*
 * Keeps the label in step with the stored mute switch: Start and ToggleMute both end in ShowState,
 * which rereads the switch, so a setting kept from an earlier run shows too.
 */
#include "platform/audio/SoundToggle.hpp"

#include "platform/audio/Sound.hpp"

namespace sc {

void SoundToggle::Reflect(TypeBuilder<SoundToggle>& t) {
    t.Field("label", &SoundToggle::label)
        .Field("soundOnText", &SoundToggle::soundOnText)
        .Field("mutedText", &SoundToggle::mutedText);
    t.Method("ToggleMute", &SoundToggle::ToggleMute);
}

void SoundToggle::Start() {
    ShowState();
}

void SoundToggle::ToggleMute() {
    Sound::SetMuted(!Sound::Muted());
    ShowState();
}

void SoundToggle::ShowState() {
    if (Label* t = label.Get()) t->SetText(Sound::Muted() ? mutedText : soundOnText);
}

} // namespace sc
