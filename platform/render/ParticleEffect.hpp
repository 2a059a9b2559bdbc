// Particle effects: Play() emits one burst of simple particles that fly out from the
// object, fall under gravity and fade over their lifetime. Particles live in world space,
// so an effect detached from its parent (a cube that vanishes) keeps playing where it is.
//
// The effect draws its spread from a generator of its own, never from the game's shared
// one, so showing an effect does not change the game's random sequence.
#pragma once

#include "platform/core/SceneObject.hpp"

#include <cstdint>
#include <vector>

namespace sc {

class ParticleEffect final : public Component {
    SC_COMPONENT(ParticleEffect, Component)
public:
    static void Reflect(TypeBuilder<ParticleEffect>& t) {
        t.Field("startColor", &ParticleEffect::startColor_)
            .Field("lifetime", &ParticleEffect::lifetime_)
            .Field("speed", &ParticleEffect::speed_)
            .Field("size", &ParticleEffect::size_)
            .Field("gravityFactor", &ParticleEffect::gravityFactor_)
            .Field("burstCount", &ParticleEffect::burstCount_)
            .Field("playOnCreate", &ParticleEffect::playOnCreate_);
        t.Method("Play", &ParticleEffect::Play).Method("Stop", &ParticleEffect::Stop);
    }

    struct Particle {
        Vec3 position, velocity;
        float age, lifetime;
        Rgba color;
        float size;
    };

    Rgba startColor() const { return startColor_; }
    /// Colour of particles emitted from now on.
    void SetStartColor(Rgba c) { startColor_ = c; }
    float lifetime() const { return lifetime_; }
    void SetLifetime(float s) { lifetime_ = s; }
    int burstCount() const { return burstCount_; }
    void SetBurstCount(int n) { burstCount_ = n; }

    /// Emits a burst of `burstCount` particles at the object's world position. Particles of
    /// an earlier burst keep flying.
    void Play();
    /// Removes every live particle.
    void Stop();
    /// True while particles are alive.
    bool isPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Advances the particles by `dt` seconds of game time (the render system calls it).
    void Simulate(float dt);

    void OnCreateInternal() override;
    void OnEnabledInternal() override;
    void OnDisabledInternal() override;

private:
    float NextUnit(); // in [0, 1)

    Rgba startColor_ = Rgba::White();
    float lifetime_ = 0.8f; ///< Seconds.
    float speed_ = 4.0f;    ///< World units per second.
    float size_ = 0.25f;    ///< World units.
    float gravityFactor_ = 1.0f;
    int burstCount_ = 24;
    bool playOnCreate_ = false;
    std::vector<Particle> particles_;
    std::uint32_t rng_ = 0;
};

} // namespace sc
