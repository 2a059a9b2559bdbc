// Synthesis of the sound effects.
#include "platform/audio/SoundBank.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A small, fixed noise source: the same clip on every run.
struct Noise {
    std::uint32_t state = 0x9e3779b9u;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }
};

// Rises over `attack` seconds, then falls away exponentially with time constant `decay`.
float Envelope(float t, float attack, float decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Scales the clip so that its loudest sample is `peak`, with short fades at both ends so
// that no clip starts or stops with a click.
void Finish(SoundClip& c, float peak) {
    float loudest = 0;
    for (float s : c.samples)
        loudest = std::max(loudest, std::fabs(s));
    const float gain = loudest > 0 ? peak / loudest : 0.0f;
    const std::size_t fade =
        std::min<std::size_t>(static_cast<std::size_t>(c.rate / 400), c.samples.size() / 2);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        float edge = 1.0f;
        if (i < fade) edge = static_cast<float>(i) / static_cast<float>(fade);
        if (i >= c.samples.size() - fade)
            edge = std::min(edge, static_cast<float>(c.samples.size() - 1 - i) / static_cast<float>(fade));
        c.samples[i] *= gain * edge;
    }
}

SoundClip Make(int rate, float seconds) {
    SoundClip c;
    c.rate = rate;
    c.samples.assign(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f);
    return c;
}

// A whoosh: noise through a low-pass filter that opens and closes, over a soft falling tone.
SoundClip Throw(int rate) {
    SoundClip c = Make(rate, 0.28f);
    Noise noise;
    float low = 0, phase = 0;
    const float dt = 1.0f / static_cast<float>(rate);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        float t = static_cast<float>(i) * dt;
        float u = t / 0.28f;
        float cutoff = 300.0f + 2600.0f * std::sin(u * 3.14159f);
        float k = 1.0f - std::exp(-kTwoPi * cutoff * dt);
        low += k * (noise.Next() - low);
        phase += kTwoPi * (260.0f - 140.0f * u) * dt;
        c.samples[i] = (low * 0.9f + std::sin(phase) * 0.25f) * Envelope(t, 0.04f, 0.08f);
    }
    Finish(c, 0.45f);
    return c;
}

// A bright pop whose pitch jumps up a fifth, with a touch of its octave.
SoundClip Absorb(int rate) {
    SoundClip c = Make(rate, 0.32f);
    float phase = 0;
    const float dt = 1.0f / static_cast<float>(rate);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        float t = static_cast<float>(i) * dt;
        float f = 520.0f * (t < 0.045f ? 1.0f + t / 0.045f * 0.5f : 1.5f);
        phase += kTwoPi * f * dt;
        c.samples[i] = (std::sin(phase) + 0.3f * std::sin(2.0f * phase)) * Envelope(t, 0.004f, 0.09f);
    }
    Finish(c, 0.5f);
    return c;
}

// Two bell strikes a fifth apart.
SoundClip GateOpen(int rate) {
    SoundClip c = Make(rate, 0.7f);
    const float dt = 1.0f / static_cast<float>(rate);
    const float notes[2][2] = {{660.0f, 0.0f}, {990.0f, 0.1f}}; // frequency, start
    for (const auto& n : notes) {
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            float t = static_cast<float>(i) * dt - n[1];
            if (t < 0) continue;
            float w = kTwoPi * n[0] * t;
            // The partials of a bell fade faster the higher they are.
            float v = std::sin(w) * std::exp(-t / 0.25f) + 0.4f * std::sin(2.76f * w) * std::exp(-t / 0.09f);
            c.samples[i] += v * std::min(t / 0.003f, 1.0f);
        }
    }
    Finish(c, 0.45f);
    return c;
}

// A thump under a roar: a falling low tone and noise whose low-pass closes as it fades.
SoundClip Explosion(int rate) {
    SoundClip c = Make(rate, 0.9f);
    Noise noise;
    float low = 0, phase = 0;
    const float dt = 1.0f / static_cast<float>(rate);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        float t = static_cast<float>(i) * dt;
        float cutoff = 2400.0f * std::exp(-t / 0.2f) + 120.0f;
        low += (1.0f - std::exp(-kTwoPi * cutoff * dt)) * (noise.Next() - low);
        phase += kTwoPi * (90.0f * std::exp(-t / 0.3f) + 35.0f) * dt;
        c.samples[i] =
            low * 1.6f * Envelope(t, 0.005f, 0.25f) + std::sin(phase) * 0.8f * Envelope(t, 0.002f, 0.18f);
    }
    Finish(c, 0.6f);
    return c;
}

// A rising major arpeggio, the last note held.
SoundClip LevelComplete(int rate) {
    SoundClip c = Make(rate, 1.2f);
    const float dt = 1.0f / static_cast<float>(rate);
    const float notes[4] = {523.25f, 659.26f, 783.99f, 1046.5f};
    for (int k = 0; k < 4; ++k) {
        const float start = 0.11f * static_cast<float>(k);
        const float decay = k == 3 ? 0.35f : 0.12f;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            float t = static_cast<float>(i) * dt - start;
            if (t < 0) continue;
            // A triangle wave: round, and clear in small speakers.
            float x = std::fmod(notes[k] * t, 1.0f);
            float tri = 4.0f * std::fabs(x - 0.5f) - 1.0f;
            c.samples[i] += tri * Envelope(t, 0.006f, decay);
        }
    }
    Finish(c, 0.45f);
    return c;
}

} // namespace

SoundBank::SoundBank(int rate) : rate_(std::max(rate, 8000)) {
    clips_[static_cast<std::size_t>(SoundCue::Throw)] = Throw(rate_);
    clips_[static_cast<std::size_t>(SoundCue::Absorb)] = Absorb(rate_);
    clips_[static_cast<std::size_t>(SoundCue::GateOpen)] = GateOpen(rate_);
    clips_[static_cast<std::size_t>(SoundCue::Explosion)] = Explosion(rate_);
    clips_[static_cast<std::size_t>(SoundCue::LevelComplete)] = LevelComplete(rate_);
}

float AbsorbPitch(int number) {
    const int steps = std::clamp(number - 2, 0, 6);
    return std::pow(2.0f, static_cast<float>(steps) * 2.0f / 12.0f);
}

} // namespace sc
