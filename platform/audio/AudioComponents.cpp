/*
 * Puts the UI types and then SoundToggle into the registry; a false from BeginModule skips both.
 */
#include "platform/audio/AudioComponents.hpp"

#include "platform/audio/SoundToggle.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/ui/UiComponents.hpp"

namespace sc {

void RegisterAudioComponents(TypeRegistry& types) {
    if (!types.BeginModule("sc_audio")) return;
    RegisterUiComponents(types);
    types.Add<SoundToggle>();
}

} // namespace sc
