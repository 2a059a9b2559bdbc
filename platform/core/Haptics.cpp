// The haptics system and its facade.
#include "platform/core/Haptics.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace sc {

int HapticMilliseconds(HapticPulse pulse) {
    switch (pulse) {
    case HapticPulse::Tap:
        return 10;
    case HapticPulse::Absorb:
        return 25;
    case HapticPulse::Chain:
        return 45;
    case HapticPulse::Failure:
        return 120;
    case HapticPulse::Win:
        return 80;
    }
    return 0;
}

void Haptics::Pulse(Runner& runner, HapticPulse pulse) {
    // Looked up, not made: a run that never set an output has nothing to buzz.
    if (HapticsSystem* s = runner.FindSystem<HapticsSystem>())
        if (HapticOutput* out = s->output()) out->Vibrate(HapticMilliseconds(pulse));
}

#ifdef __EMSCRIPTEN__
namespace {

/// The page's vibration call. A browser without one (most desktops, some phones) or one that
/// refuses it (no touch on the page yet) buzzes nothing; the call never throws into the game.
class PageVibration final : public HapticOutput {
public:
    void Vibrate(int milliseconds) override {
        // clang-format off
        EM_ASM({
            try {
                if (navigator.vibrate) navigator.vibrate($0);
            } catch (e) {}
        }, milliseconds);
        // clang-format on
    }
};

} // namespace
#endif

std::unique_ptr<HapticOutput> OpenHapticOutput() {
#ifdef __EMSCRIPTEN__
    return std::make_unique<PageVibration>();
#else
    return nullptr;
#endif
}

} // namespace sc
