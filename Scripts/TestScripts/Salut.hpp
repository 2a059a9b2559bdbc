// A celebration for trial scenes: two bursts, right then left, as the scene starts.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/ParticleEffect.hpp"

namespace sc {

class Salut : public Behaviour {
    SC_COMPONENT(Salut, Behaviour)
public:
    static void Reflect(TypeBuilder<Salut>& t);

    Ref<ParticleEffect> rightSalut;
    Ref<ParticleEffect> leftSalut;

    void Start() override;
};

} // namespace sc
