#include "Scripts/Trajectory/Scripts/Bouncer.hpp"

#include "platform/physics/Physics.hpp"

namespace sc {

void Bouncer::Reflect(TypeBuilder<Bouncer>& t) {
    t.Field("power", &Bouncer::power);
}

void Bouncer::OnCollision(const Collision& collision) {
    Body* body = collision.rigidbody;
    // A contact always comes with its points; without one there is no normal to push along.
    if (!body || collision.contactCount() == 0) return;
    body->ApplyForce(collision.GetContact(0).normal * power, ForceMode::Impulse);
}

} // namespace sc
