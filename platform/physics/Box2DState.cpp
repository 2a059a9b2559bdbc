// The state of a 2D body copied bit for bit (BodyState2D): Box2D's frame, sweep, velocities,
// force sums and sleep timer as held.
#include "platform/physics/Box2DWorld.hpp"

#include <cstring>

namespace sc::physics {

namespace {
// Box2D keeps the sweep, the force sums and the sleep timer to itself and offers only setters
// that derive or reset them (SetTransform takes an angle, SetAwake zeroes the timer). An exact
// copy needs them as held; an explicit instantiation may name private members, which gives
// member pointers to them here and nowhere else.
template <class Tag, typename Tag::type Member>
struct Expose {
    friend typename Tag::type MemberOf(Tag) { return Member; }
};
struct BodyFrame {
    using type = b2Transform b2Body::*;
    friend type MemberOf(BodyFrame);
};
struct BodySweep {
    using type = b2Sweep b2Body::*;
    friend type MemberOf(BodySweep);
};
struct BodyVelocity {
    using type = b2Vec2 b2Body::*;
    friend type MemberOf(BodyVelocity);
};
struct BodyForce {
    using type = b2Vec2 b2Body::*;
    friend type MemberOf(BodyForce);
};
struct BodySpin {
    using type = float b2Body::*;
    friend type MemberOf(BodySpin);
};
struct BodyTorque {
    using type = float b2Body::*;
    friend type MemberOf(BodyTorque);
};
struct BodySleepTime {
    using type = float b2Body::*;
    friend type MemberOf(BodySleepTime);
};
template struct Expose<BodyFrame, &b2Body::m_xf>;
template struct Expose<BodySweep, &b2Body::m_sweep>;
template struct Expose<BodyVelocity, &b2Body::m_linearVelocity>;
template struct Expose<BodyForce, &b2Body::m_force>;
template struct Expose<BodySpin, &b2Body::m_angularVelocity>;
template struct Expose<BodyTorque, &b2Body::m_torque>;
template struct Expose<BodySleepTime, &b2Body::m_sleepTime>;
} // namespace

BodyState2D WorldBackend<Dim2>::GetState(const Box2DBody& b) const {
    BodyState2D s;
    const b2Body& body = *b.body;
    const b2Transform& xf = body.*MemberOf(BodyFrame{});
    const b2Sweep& sw = body.*MemberOf(BodySweep{});
    s.frame[0] = xf.p.x;
    s.frame[1] = xf.p.y;
    s.frame[2] = xf.q.s;
    s.frame[3] = xf.q.c;
    s.sweep[0] = sw.c0.x;
    s.sweep[1] = sw.c0.y;
    s.sweep[2] = sw.c.x;
    s.sweep[3] = sw.c.y;
    s.sweep[4] = sw.a0;
    s.sweep[5] = sw.a;
    s.sweep[6] = sw.alpha0;
    const b2Vec2& v = body.*MemberOf(BodyVelocity{});
    const b2Vec2& f = body.*MemberOf(BodyForce{});
    s.velocity[0] = v.x;
    s.velocity[1] = v.y;
    s.velocity[2] = body.*MemberOf(BodySpin{});
    s.force[0] = f.x;
    s.force[1] = f.y;
    s.force[2] = body.*MemberOf(BodyTorque{});
    s.sleepTimer = body.*MemberOf(BodySleepTime{});
    s.awake = body.IsAwake() ? 1u : 0u;
    return s;
}

bool WorldBackend<Dim2>::Finite(const BodyState2D& s) {
    for (float f : s.frame)
        if (!guard::Finite(f)) return false;
    for (float f : s.sweep)
        if (!guard::Finite(f)) return false;
    for (float f : s.velocity)
        if (!guard::Finite(f)) return false;
    for (float f : s.force)
        if (!guard::Finite(f)) return false;
    return guard::Finite(s.sleepTimer);
}

void WorldBackend<Dim2>::SetState(Box2DBody& b, const BodyState2D& s) {
    b2Body& body = *b.body;
    BodyState2D now = GetState(b);
    if (std::memcmp(now.frame, s.frame, sizeof s.frame) != 0 ||
        std::memcmp(now.sweep, s.sweep, sizeof s.sweep) != 0) {
        // SetTransform moves the fixtures in the broadphase; the values it derives are then
        // replaced by the held ones (the same bits, as Box2D derives them alike).
        body.SetTransform({s.frame[0], s.frame[1]}, s.sweep[5]);
        b2Transform& xf = body.*MemberOf(BodyFrame{});
        xf.p.Set(s.frame[0], s.frame[1]);
        xf.q.s = s.frame[2];
        xf.q.c = s.frame[3];
        b2Sweep& sw = body.*MemberOf(BodySweep{});
        sw.c0.Set(s.sweep[0], s.sweep[1]);
        sw.c.Set(s.sweep[2], s.sweep[3]);
        sw.a0 = s.sweep[4];
        sw.a = s.sweep[5];
        sw.alpha0 = s.sweep[6];
    }
    // The flag first: SetAwake resets the timer and, going to sleep, the motion.
    if (body.IsAwake() != (s.awake != 0)) body.SetAwake(s.awake != 0);
    if (b.type == BodyType2D::Static) return;
    body.*MemberOf(BodyVelocity{}) = {s.velocity[0], s.velocity[1]};
    body.*MemberOf(BodySpin{}) = s.velocity[2];
    body.*MemberOf(BodyForce{}) = {s.force[0], s.force[1]};
    body.*MemberOf(BodyTorque{}) = s.force[2];
    body.*MemberOf(BodySleepTime{}) = s.sleepTimer;
}

} // namespace sc::physics
