// Pushes what runs into it: a body whose collider starts touching the bouncer's collider gets an
// impulse of the first contact point's normal × `power`. The normal is the one the bouncer is
// told about, which points from the other collider towards the bouncer: a bouncer that throws
// bodies back has a negative power. A collider without a body is left alone.
#pragma once

#include "platform/core/SceneObject.hpp"

namespace sc {

class Bouncer : public Behaviour {
    SC_COMPONENT(Bouncer, Behaviour)
public:
    static void Reflect(TypeBuilder<Bouncer>& t);

    float power = 0;

    void OnCollision(const Collision& collision) override;
};

} // namespace sc
