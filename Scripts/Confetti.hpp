// Confetti over the screen: when its object shows (a finished level's panel), a shower of
// small coloured paper strips falls from above the top edge, fluttering and drifting, and is
// gone in a few seconds. It moves in real time, since game time stands still on the panel,
// and draws from a generator of its own, never from the game's shared one.
#pragma once

#include "platform/core/SceneObject.hpp"

#include <cstdint>
#include <vector>

namespace sc {

class Image;

class Confetti : public Behaviour {
    SC_COMPONENT(Confetti, Behaviour)
public:
    static void Reflect(TypeBuilder<Confetti>& t);

    /// Strips in one shower.
    int count = 70;
    /// The strips' colours, taken in turn.
    std::vector<Rgba> colors;
    /// Canvas units per second at which a strip falls, at the least and at the most.
    float fallMin = 500, fallMax = 900;
    /// The size of a strip, canvas units.
    Vec2 size{26, 14};

    /// Strips still falling.
    int Falling() const;

    void OnEnabled() override;
    void Update() override;

private:
    struct Strip {
        Ref<SceneObject> object;
        Vec2 at, velocity;
        float flutter, phase;
    };
    float Unit(); // in [0, 1)
    void Spill();

    std::vector<Strip> strips_;
    bool spill_ = false; ///< Shown since the last frame: the shower starts in the next update.
    std::uint32_t rng_ = 0x9e3779b9u;
    Vec2 area_{1080, 1920};
};

} // namespace sc
