// The sound system and its facade.
#include "platform/audio/Sound.hpp"

#include "platform/core/Prefs.hpp"

#include <algorithm>

namespace sc {

SoundSystem& SoundSystem::Get() {
    return Runner::Current().System<SoundSystem>();
}

SoundSystem* SoundSystem::Find() {
    Runner* r = Runner::CurrentOrNull();
    return r ? r->FindSystem<SoundSystem>() : nullptr;
}

void SoundSystem::SetOutput(std::unique_ptr<SoundOutput> output) {
    output_ = std::move(output);
}

const SoundBank& SoundSystem::bank() {
    if (!bank_) bank_ = std::make_unique<SoundBank>();
    return *bank_;
}

void SoundSystem::Play(SoundCue cue, float pitch) {
    if (!output_ || Sound::Muted()) return;
    output_->Play(bank().Clip(cue), std::clamp(pitch, 0.25f, 4.0f), 1.0f);
}

void Sound::Play(SoundCue cue, float pitch) {
    // Looked up, not made: a run that never opened an output has nothing to play through.
    if (SoundSystem* s = SoundSystem::Find()) s->Play(cue, pitch);
}

bool Sound::Muted() {
    return Runner::CurrentOrNull() && PrefStore::GetInt(kMuteKey) != 0;
}

void Sound::SetMuted(bool muted) {
    PrefStore::SetInt(kMuteKey, muted ? 1 : 0);
}

} // namespace sc
