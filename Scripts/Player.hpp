// The player's cube: the number it carries, the labels that show it, and the feedback of an
// The player's cube: the number it carries, the labels that show it, and the feedback of an
// absorption (colour, particle burst, multiplier banner, size pulse, and, where the level has
// them, the new number popping out on the HUD, a jolt of the camera and a buzz). Touching a
// numbered cube of another number makes that cube solid, so the player's cube bounces off it.
//
// The size pulse changes the cube's collider, so it runs on the physics clock (SizePulse, one
// step per fixed step) rather than as tweens of the frame clock: the throw preview carries the
// same pulse on, step for step, at any frame rate.
#pragma once

#include "Scripts/Explosion.hpp"
#include "Scripts/SizePulse.hpp"
#include "Scripts/Uielements.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/ui/Graphic.hpp"

#include <memory>
#include <vector>

namespace sc {

class Movements;

class Player : public Behaviour {
    SC_COMPONENT(Player, Behaviour)
public:
    static void Reflect(TypeBuilder<Player>& t);

    /// The number the cube carries: 1 before the first frame, +1 on every absorption.
    int Myindex = 1;
    std::vector<Ref<Label>> sideofCube;
    Ref<SceneObject> last;
    Ref<ParticleEffect> effectCollision;
    Ref<Movements> _movem;
    /// Its material colour is the player cube's colour.
    Ref<MeshRenderer> myColor;
    Ref<Explosion> _explosion;

    /// Feedback of one absorption: `color` is the new number's colour, `localscale` the
    /// absorbed cube's parent scale (the pulse ends at it plus 1.2 per axis). Runs to
    /// completion at once; a failure ends it with an error line and never reaches the caller.
    void UpdateColor(Rgba color, Vec3 localscale);
    /// Absorptions since the last release go back to 0.
    void ResetmultCount() { multiplCount = 0; }
    void EffectPlay();
    /// Every side label shows Myindex.
    void UpdateNumber();

    void Start() override;
    void OnPhysicsStep() override;
    void OnTriggerEntry(Collider& other) override;

    int MultiplierCount() const { return multiplCount; }
    /// The most absorptions of one throw since the level started.
    int BestChain() const { return bestChain_; }

    /// The size pulse, as the throw preview carries it on.
    const SizePulse& Pulse() const { return _tweenerSCale; }
    /// The stored base scale the next pulse shrinks from.
    Vec3 BaseScale() const { return _startColor; }

private:
    /// Starts the size pulse towards `scale` + 1.2 per axis: this transform drops to 0.9 of the
    /// base scale at once, the pivot grows and settles from the next fixed step on.
    void Scaling(Vec3 scale);
    /// The feedback beyond the cube itself: a pop of the new number, a jolt, a buzz.
    void Celebrate(Rgba color);

    Ref<Uielements> _uielements;
    Ref<Transform> _pivotPlayer;
    /// A scale, despite the name: the stored base local scale of this transform.
    Vec3 _startColor{};
    /// The size pulse: a new absorption starts it afresh, from where the pivot stands.
    SizePulse _tweenerSCale;
    int multiplCount = 0;
    int bestChain_ = 0;
};

} // namespace sc

// Movements holds a Ref<Player> and Player a Ref<Movements>. A Ref needs its target type
// complete wherever it is built, so Movements comes in here, after Player is complete.
#include "Scripts/Movements.hpp"
