// The haptics system and its facade.
#include "platform/core/Haptics.hpp"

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

HapticsSystem& HapticsSystem::Get() {
    return Runner::Current().System<HapticsSystem>();
}

HapticsSystem* HapticsSystem::Find() {
    Runner* r = Runner::CurrentOrNull();
    return r ? r->FindSystem<HapticsSystem>() : nullptr;
}

void Haptics::Pulse(HapticPulse pulse) {
    // Looked up, not made: a run that never set an output has nothing to buzz.
    if (HapticsSystem* s = HapticsSystem::Find())
        if (HapticOutput* out = s->output()) out->Vibrate(HapticMilliseconds(pulse));
}

std::unique_ptr<HapticOutput> OpenHapticOutput() {
    return nullptr;
}

} // namespace sc
