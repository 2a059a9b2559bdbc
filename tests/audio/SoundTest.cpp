// The sound effects the program makes itself, the sound system's silence rules, the stored
// mute switch and its HUD toggle, and the audio device with and without a driver.
#include "platform/audio/Sound.hpp"
#include "platform/audio/SoundToggle.hpp"

#include "platform/core/Prefs.hpp"
#include "platform/core/SceneObject.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace sc {
namespace {

/// Remembers what it was asked to play.
class RecordingOutput final : public SoundOutput {
public:
    // Keeps the clip's address, not its samples, so a test can tell by identity which clip of the
    // bank was handed over.
    struct Played {
        const SoundClip* clip;
        float pitch;
    };
    explicit RecordingOutput(std::vector<Played>& log) : log_(log) {}
    void Play(const SoundClip& clip, float pitch, float) override { log_.push_back({&clip, pitch}); }

private:
    std::vector<Played>& log_;
};

TEST(SoundBank, EveryCueIsAShortAudibleClipThatStartsAndEndsQuietly) {
    const SoundBank bank;
    struct Case {
        SoundCue cue;
        float minSeconds, maxSeconds;
    } cases[] = {{SoundCue::Throw, 0.1f, 0.5f},
                 {SoundCue::Absorb, 0.1f, 0.5f},
                 {SoundCue::GateOpen, 0.2f, 1.0f},
                 {SoundCue::Explosion, 0.4f, 1.5f},
                 {SoundCue::LevelComplete, 0.6f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cue));
        const SoundClip& clip = bank.Clip(c.cue);
        EXPECT_EQ(clip.rate, 44100);
        EXPECT_GE(clip.Seconds(), c.minSeconds);
        EXPECT_LE(clip.Seconds(), c.maxSeconds);
        float peak = 0, energy = 0;
        for (float s : clip.samples) {
            // Checked before the maximum is taken: peak < NaN is false, so std::max would keep the
            // old peak and hide the bad sample.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
            energy += s * s;
        }
        EXPECT_LE(peak, 0.7f) << "leaves headroom for sounds that overlap";
        EXPECT_GT(peak, 0.3f);
        // The root mean square catches a clip that is nearly all silence: one sample of 0.5 among
        // 10000 zeros passes the peak test but gives 0.5 / 100 = 0.005 here and fails.
        EXPECT_GT(std::sqrt(energy / static_cast<float>(clip.samples.size())), 0.03f) << "audible";
        // No click at either end.
        EXPECT_LT(std::fabs(clip.samples.front()), 1e-3f);
        EXPECT_LT(std::fabs(clip.samples.back()), 1e-3f);
    }
    // The cues differ from one another, and the same bank is made the same way every time.
    EXPECT_NE(bank.Clip(SoundCue::Throw).samples, bank.Clip(SoundCue::Explosion).samples);
    // A second bank is built from scratch and compared sample by sample with no tolerance, so any
    // randomness in making a clip has to repeat exactly.
    EXPECT_EQ(SoundBank().Clip(SoundCue::Explosion).samples, bank.Clip(SoundCue::Explosion).samples);
}

TEST(SoundBank, AbsorbingPlaysHigherForHigherNumbers) {
    EXPECT_FLOAT_EQ(AbsorbPitch(2), 1.0f);
    for (int n = 3; n <= 8; ++n)
        EXPECT_GT(AbsorbPitch(n), AbsorbPitch(n - 1)) << n;
    EXPECT_NEAR(AbsorbPitch(3) / AbsorbPitch(2), std::pow(2.0f, 2.0f / 12.0f), 1e-5f); // a whole tone
    // Six whole tones lead from 2 to 8, and 2^(6 * 2 / 12) = 2, where the pitch also stays for 40.
    EXPECT_FLOAT_EQ(AbsorbPitch(8), 2.0f);
    EXPECT_FLOAT_EQ(AbsorbPitch(40), 2.0f) << "an octave up at most";
}

TEST(Sound, SilentWithoutAnOutputOrWhenMutedAndTheSwitchIsStored) {
    Sound::Play(SoundCue::Throw); // no engine at all: nothing happens
    Runner runner;
    Sound::Play(SoundCue::Throw); // no output: nothing happens, nothing is made
    // Asked before SoundSystem::Get() below, which brings the system into being; the other way
    // round this check could not hold.
    EXPECT_EQ(runner.FindSystem<SoundSystem>(), nullptr);

    std::vector<RecordingOutput::Played> played;
    SoundSystem& sound = SoundSystem::Get();
    sound.SetOutput(std::make_unique<RecordingOutput>(played));
    Sound::Play(SoundCue::Absorb, AbsorbPitch(4));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, &sound.bank().Clip(SoundCue::Absorb));
    EXPECT_FLOAT_EQ(played[0].pitch, AbsorbPitch(4));

    EXPECT_FALSE(Sound::Muted());
    Sound::SetMuted(true);
    EXPECT_EQ(runner.prefs.GetInt(Sound::kMuteKey), 1);
    Sound::Play(SoundCue::Explosion);
    // Still the one entry from Absorb: the muted sound did not reach the output.
    EXPECT_EQ(played.size(), 1u);
    Sound::SetMuted(false);
    EXPECT_EQ(runner.prefs.GetInt(Sound::kMuteKey), 0);
    Sound::Play(SoundCue::Explosion);
    EXPECT_EQ(played.size(), 2u);
    EXPECT_FALSE(runner.prefs.HasKey("level")) << "the switch has a key of its own";
}

TEST(SoundToggle, FlipsTheStoredSwitchAndShowsItOnItsLabel) {
    Runner runner;
    runner.prefs.SetInt(Sound::kMuteKey, 1); // muted in an earlier run
    auto& button = SceneObject::Create("Sound Button");
    auto& label = SceneObject::Create("Label", &button.transform()).Add<Label>();
    auto& toggle = button.Add<SoundToggle>();
    toggle.label = &label;
    // The label is assigned after Add, so the step has to follow the assignment: only then does
    // the toggle have a label on which to show the stored switch, without any click.
    runner.Step(0.02f);
    EXPECT_EQ(label.text(), toggle.mutedText);

    ASSERT_TRUE(CallByName(toggle, "ToggleMute", MethodArg{})); // as the button's onClick calls it
    EXPECT_FALSE(Sound::Muted());
    EXPECT_EQ(label.text(), toggle.soundOnText);
    toggle.ToggleMute();
    EXPECT_TRUE(Sound::Muted());
    EXPECT_EQ(label.text(), toggle.mutedText);
}

// SDL picks its audio driver from an environment variable, which belongs to the whole process; the
// fixture puts it back after each test so that the choice does not leak into later ones.
class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("SDL_AUDIODRIVER");
        // Copied at once, since a later setenv may invalidate the pointer getenv gave; had_ tells
        // an unset variable from an empty one, which saved_ alone cannot.
        saved_ = d ? d : "";
        had_ = d != nullptr;
    }
    void TearDown() override {
        if (had_)
            setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    std::string saved_;
    bool had_ = false;
};

TEST_F(AudioDevice, AMissingDeviceIsNoDeviceWithAReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string why;
    EXPECT_EQ(OpenAudioDevice(why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST_F(AudioDevice, ADeviceTakesOverlappingSoundsAndClosesCleanly) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    auto device = OpenAudioDevice(why);
    ASSERT_NE(device, nullptr) << why;
    const SoundBank bank;
    // More sounds than voices: the oldest make way, nothing blocks or fails.
    for (int i = 0; i < 40; ++i)
        device->Play(bank.Clip(static_cast<SoundCue>(i % kSoundCueCount)),
                     0.5f + 0.1f * static_cast<float>(i % 10), 1.0f);
    // Closes the device while the bank is still alive. Left to the end of the scope, the bank
    // would go first, because it was declared later, and the device would outlast the samples it
    // was given.
    device.reset();
}

} // namespace
} // namespace sc
