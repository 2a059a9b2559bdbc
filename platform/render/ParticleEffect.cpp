// Burst particle effects.
#include "platform/render/ParticleEffect.hpp"

#include "platform/render/SceneRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

void ParticleEffect::OnCreateInternal() {
    // Seeded from the instance so effects differ from each other but every run repeats.
    rng_ = static_cast<std::uint32_t>(InstanceId() * 2654435761u) | 1u;
    particles_.reserve(static_cast<std::size_t>(std::max(burstCount_, 0)) * 2);
    if (playOnCreate_) Play();
}

void ParticleEffect::OnEnabledInternal() {
    SetParticipation(RenderSystem::Of(runner()).particleSystems, this, true);
}

void ParticleEffect::OnDisabledInternal() {
    if (RenderSystem* rs = RenderSystem::FindIn(FindRunner()))
        SetParticipation(rs->particleSystems, this, false);
}

float ParticleEffect::NextUnit() {
    // xorshift32: small, fast and independent of the game's generator.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleEffect::Play() {
    if (rng_ == 0) rng_ = 0x9e3779b9u;
    Vec3 origin = OwnerOrNull() ? transform().position() : Vec3{};
    for (int i = 0; i < burstCount_; ++i) {
        // Uniform direction on the sphere, speed between half and full start speed.
        float z = NextUnit() * 2 - 1, a = NextUnit() * 2 * kPi;
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 dir{r * std::cos(a), z, r * std::sin(a)};
        Particle p;
        p.position = origin;
        p.velocity = dir * (speed_ * (0.5f + 0.5f * NextUnit()));
        p.age = 0;
        p.lifetime = lifetime_ * (0.75f + 0.25f * NextUnit());
        p.color = startColor_;
        p.size = size_;
        particles_.push_back(p);
    }
}

void ParticleEffect::Stop() {
    particles_.clear();
}

void ParticleEffect::Simulate(float dt) {
    const Vec3 gravity{0, -9.81f * gravityFactor_, 0};
    for (Particle& p : particles_) {
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.age += dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
}

} // namespace sc
