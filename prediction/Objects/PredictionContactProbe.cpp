/*
 * Turns a 2D contact into the 3D record that Take returns, with z 0.
 */
#include "prediction/Objects/PredictionContactProbe.hpp"

namespace sc {

void PredictionContactProbe::OnCollision2D(const Collision2D& collision) {
    // The first contact is kept until Take or OnPredictionBegin clears it.
    if (contact_.hit || collision.contactCount() == 0) return;
    const ContactPoint2D& p = collision.GetContact(0);
    contact_ = {true, {p.point.x, p.point.y, 0}, {p.normal.x, p.normal.y, 0}};
}

} // namespace sc
