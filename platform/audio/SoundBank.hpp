// The game's sound effects, made by the program itself: each cue is synthesised once, at
// start-up, from oscillators, noise and envelopes into a clip of mono samples. Nothing is
// read from disk.
//
// Plain data, free of any audio device, so that the clips can be checked in tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sc {

/// What the game makes a sound for.
enum class SoundCue : std::uint8_t {
    Throw,         ///< The cube leaves the player's hand.
    Absorb,        ///< A numbered cube is absorbed; played higher for higher numbers.
    GateOpen,      ///< A gate opens.
    Explosion,     ///< The player's cube bursts on an enemy.
    LevelComplete, ///< The finish gate is passed.
};
constexpr std::size_t kSoundCueCount = 5;

/// One cue's samples, floats in [-1, 1] at `rate` samples per second.
struct SoundClip {
    std::vector<float> samples;
    int rate = 44100;
    float Seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(rate); }
};

class SoundBank {
public:
    /// Synthesises every cue at `rate` samples per second. The same rate gives the same
    /// samples, bit for bit.
    explicit SoundBank(int rate = 44100);

    const SoundClip& Clip(SoundCue cue) const { return clips_[static_cast<std::size_t>(cue)]; }
    int rate() const { return rate_; }

private:
    int rate_;
    std::array<SoundClip, kSoundCueCount> clips_;
};

/// Playback speed of the absorption sound for the number the player's cube reaches: a
/// whole tone higher per number, from 1 at number 2; from number 8 on, an octave up.
float AbsorbPitch(int number);

} // namespace sc
