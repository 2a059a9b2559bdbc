/*
 * Folds the contact points reported by both collision hooks into one running minimum under Before,
 * held until Take or a new run empties it.
 */
#include "prediction/Objects/PredictionContactProbe.hpp"

#include <cmath>
#include <tuple>

namespace sc {

bool PredictionContactProbe::Before(const PredictionContact& a, const PredictionContact& b) {
    // An empty slot loses to any hit, so the first point after a Take is kept.
    if (!b.hit) return a.hit;
    if (!a.hit) return false;
    // A wall normal (1, 0, 0) scores 0 and beats a floor's (0, 1, 0) at 1; fabs ranks ceilings
    // like floors.
    return std::make_tuple(std::fabs(a.normal.y), a.point.x, a.point.y, a.point.z) <
           std::make_tuple(std::fabs(b.normal.y), b.point.x, b.point.y, b.point.z);
}

void PredictionContactProbe::Keep(const PredictionContact& c) {
    if (Before(c, contact_)) contact_ = c;
}

void PredictionContactProbe::OnCollision(const Collision& collision) {
    // Each point from what was met towards the copy.
    for (const ContactPoint& p : collision.contacts)
        Keep({true, p.point, p.normal});
}

void PredictionContactProbe::OnCollision2D(const Collision2D& collision) {
    for (const ContactPoint2D& p : collision.contacts)
        Keep({true, {p.point.x, p.point.y, 0}, {p.normal.x, p.normal.y, 0}});
}

} // namespace sc
