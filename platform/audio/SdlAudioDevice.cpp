// The SDL audio device: a callback on SDL's audio thread mixes the playing clips. The game
// thread only starts sounds, under SDL's device lock, so the two never touch a clip's
// state at the same time; the clips' samples belong to the sound bank and never change.
// In the browser SDL plays through WebAudio on the page's thread.
#include "platform/audio/Sound.hpp"

#include "platform/core/Log.hpp"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>

namespace sc {

namespace {

class SdlAudioDevice final : public SoundOutput {
public:
    ~SdlAudioDevice() override {
        if (device_) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        initialised_ = true;
#ifdef __EMSCRIPTEN__
        // A browser refuses sound until the player has touched the page, and warns about an
        // audio context made before: the device opens with the first sound after a touch.
        return true;
#else
        return OpenDevice(why);
#endif
    }

    void Play(const SoundClip& clip, float pitch, float volume) override {
        if (clip.samples.empty()) return;
        if (device_ == 0 && !OpenLate()) return;
        SDL_LockAudioDevice(device_);
        // A free voice, or else the one that has played longest.
        Voice* slot = &voices_[0];
        for (Voice& v : voices_) {
            if (!v.clip) {
                slot = &v;
                break;
            }
            if (v.started < slot->started) slot = &v;
        }
        *slot = {&clip, 0.0, pitch * static_cast<double>(clip.rate) / rate_, volume, ++started_};
        SDL_UnlockAudioDevice(device_);
    }

private:
    // The browser's late opening: not before the page has been touched, and only tried once.
    bool OpenLate() {
#ifdef __EMSCRIPTEN__
        if (openFailed_) return false;
        const bool touched =
            EM_ASM_INT({ return !navigator.userActivation || navigator.userActivation.hasBeenActive; });
        if (!touched) return false;
        std::string why;
        if (OpenDevice(why)) return true;
        openFailed_ = true;
        DevLog::Line("sound: no audio device (" + why + "); the game plays silently");
#endif
        return false;
    }

    bool OpenDevice(std::string& why) {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512; // about 12 ms: a throw sounds with the release
        want.callback = &SdlAudioDevice::Fill;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            why = SDL_GetError();
            return false;
        }
        rate_ = have.freq;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    struct Voice {
        const SoundClip* clip = nullptr;
        double position = 0; // in clip samples
        double step = 1;     // clip samples per device sample
        float volume = 1;
        std::uint64_t started = 0;
    };

    static void SDLCALL Fill(void* self, Uint8* stream, int bytes) {
        static_cast<SdlAudioDevice*>(self)->Mix(reinterpret_cast<float*>(stream),
                                                static_cast<std::size_t>(bytes) / sizeof(float));
    }

    void Mix(float* out, std::size_t count) {
        std::fill(out, out + count, 0.0f);
        for (Voice& v : voices_) {
            if (!v.clip) continue;
            const std::vector<float>& s = v.clip->samples;
            for (std::size_t i = 0; i < count; ++i) {
                auto k = static_cast<std::size_t>(v.position);
                if (k + 1 >= s.size()) {
                    v.clip = nullptr;
                    break;
                }
                const float frac = static_cast<float>(v.position - static_cast<double>(k));
                out[i] += (s[k] + (s[k + 1] - s[k]) * frac) * v.volume;
                v.position += v.step;
            }
        }
        // Several loud sounds at once bend smoothly instead of clipping.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::tanh(out[i]);
    }

    bool initialised_ = false;
    bool openFailed_ = false;
    SDL_AudioDeviceID device_ = 0;
    double rate_ = 44100;
    std::array<Voice, 12> voices_{};
    std::uint64_t started_ = 0;
};

} // namespace

std::unique_ptr<SoundOutput> OpenAudioDevice(std::string& why) {
    auto device = std::make_unique<SdlAudioDevice>();
    if (!device->Open(why)) return nullptr;
    return device;
}

} // namespace sc
