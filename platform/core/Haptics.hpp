// Haptics: a short buzz of the device under the player's finger, where the platform offers
// one. Behaviours ask for a pulse by its kind; the haptics system turns it into a vibration
// through its output, if it has one.
//
// The seam: a build that can vibrate hands its output to HapticsSystem::SetOutput when its
// window opens (the browser build serves it with the page's vibration call,
// navigator.vibrate). The desktop has none (OpenHapticOutput gives null there), headless runs
// and tests have none unless a test records the pulses, so the game never depends on it.
#pragma once

#include "platform/core/Runner.hpp"

#include <memory>

namespace sc {

/// What the game buzzes for, from the lightest to the strongest.
enum class HapticPulse {
    Tap,     ///< A throw leaves the hand.
    Absorb,  ///< A numbered cube is absorbed.
    Chain,   ///< A second absorption or more in one throw.
    Failure, ///< The cube fell off or burst on an enemy.
    Win,     ///< The level is finished.
};

/// How long each pulse buzzes, in milliseconds.
int HapticMilliseconds(HapticPulse pulse);

/// Where pulses go: the device's vibration, or a recorder in tests.
class HapticOutput {
public:
    virtual ~HapticOutput() = default;
    /// Buzzes for `milliseconds` (from 1 on). Never blocks and never fails; a pulse during
    /// another may cut it short.
    virtual void Vibrate(int milliseconds) = 0;
};

class HapticsSystem final : public EngineSystem {
public:
    /// Takes `output` (null: no haptics).
    void SetOutput(std::unique_ptr<HapticOutput> output) { output_ = std::move(output); }
    HapticOutput* output() const { return output_.get(); }

private:
    std::unique_ptr<HapticOutput> output_;
};

class Haptics {
public:
    /// Buzzes for `pulse` through the output of `runner` (the one of the scene that asks);
    /// nothing when it has none. Never fails.
    static void Pulse(Runner& runner, HapticPulse pulse);
};

/// The platform's vibration: null on the desktop, which has none. A build whose platform
/// can vibrate returns its output here.
std::unique_ptr<HapticOutput> OpenHapticOutput();

} // namespace sc
