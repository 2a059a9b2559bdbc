// Sound for the game: behaviours ask for a cue, the sound system plays it through its
// output, if it has one and the player has not muted the game.
//
// Headless runs and tests have no output, so they are silent by construction; the window
// opens the audio device (OpenAudioDevice), and a machine without one is told in the log
// and plays on silently. The mute switch is the preference store's integer "muted" (1:
// muted), kept between runs like the stored level.
#pragma once

#include "platform/audio/SoundBank.hpp"
#include "platform/core/Runner.hpp"

#include <memory>
#include <string>

namespace sc {

/// Where cues go: an audio device, or a recorder in tests.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    /// Starts `clip` at once, `pitch` times its speed (and pitch), `volume` in [0, 1]. Never
    /// blocks for long and never fails; a busy output may drop its oldest sound.
    virtual void Play(const SoundClip& clip, float pitch, float volume) = 0;
};

class SoundSystem final : public EngineSystem {
public:
    static SoundSystem& Get();
    static SoundSystem* Find();

    /// Takes `output` (null: silent). The bank is made on first use.
    void SetOutput(std::unique_ptr<SoundOutput> output);
    SoundOutput* output() const { return output_.get(); }
    const SoundBank& bank();
    /// Plays `cue` unless muted or without an output.
    void Play(SoundCue cue, float pitch);

private:
    std::unique_ptr<SoundBank> bank_;
    std::unique_ptr<SoundOutput> output_;
};

class Sound {
public:
    /// Preference key of the mute switch.
    static constexpr const char* kMuteKey = "muted";

    /// Plays `cue` at `pitch` times its speed. Silent without a running engine, without an
    /// output, or muted; never fails.
    static void Play(SoundCue cue, float pitch = 1.0f);
    static bool Muted();
    /// Stores the switch (and so keeps it for the next run).
    static void SetMuted(bool muted);
};

/// The SDL audio device. Null, with the reason in `why`, when there is none (no sound
/// hardware, no audio driver); the caller notes it and goes on silently.
std::unique_ptr<SoundOutput> OpenAudioDevice(std::string& why);

} // namespace sc
