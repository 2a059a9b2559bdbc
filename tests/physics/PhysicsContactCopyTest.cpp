// Copying contacts between worlds: a mirror world whose bodies took their originals' states
// and contacts goes on as the original world does, whatever its own bodies went through
// before; without the contacts, resting bodies that a throw meets part from their originals.
#include "tests/support/TestWorlds.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace sc::physics::test {
namespace {

// A floor, two boxes side by side with a third on them, and a cube that is thrown into them.
// Every body has the same contact-order key in both worlds, as a game body and its mirror do.
struct Yard {
    TestWorld3D t;
    std::vector<BodyId> bodies; // floor, boxes, cube: in the order of `kKeys`
    static constexpr uint64_t kKeys[] = {1, 2, 3, 4, 5};

    BodyId Make(uint64_t key) {
        BodyDesc3D d;
        d.contactOrder = key;
        d.mass = 0.5f;
        d.shapes.push_back(Box({0.5f, 0.5f, 0.5f}));
        switch (key) {
        case 1:
            d.mass = 0;
            d.position = {0, -0.5f, 0};
            d.shapes[0] = Box({40, 1, 40});
            break;
        case 2:
            d.position = {0, 0.25f, 0};
            break;
        case 3:
            d.position = {0.52f, 0.25f, 0.1f};
            break;
        case 4:
            d.position = {0.26f, 0.75f, 0.05f};
            d.rotation = Quat::FromEuler({0, 20, 0});
            break;
        case 5:
            d.mass = 1;
            d.position = {-3, 0.25f, 0};
            break;
        }
        return t.world.CreateBody(d);
    }

    /// The bodies made in the order of `keys`, filed by key.
    explicit Yard(std::initializer_list<uint64_t> keys) {
        bodies.resize(std::size(kKeys));
        for (uint64_t k : keys)
            bodies[k - 1] = Make(k);
    }

    BodyId Cube() const { return bodies[4]; }
    void Throw() { t.world.SetVelocity(Cube(), {6, 1.5f, 0.3f}); }
    /// Takes every body's state from `other`, and its contacts too when `contacts` is set.
    void Anchor(const Yard& other, bool contacts) {
        std::vector<PhysicsWorld3D::Mirror> mirrors;
        for (size_t i = 0; i < bodies.size(); ++i) {
            t.world.SetState(bodies[i], other.t.world.GetState(other.bodies[i]));
            mirrors.push_back({other.bodies[i], bodies[i]});
        }
        if (contacts) t.world.CopyContactsFrom(other.t.world, mirrors);
    }
    /// The largest distance between the bodies here and their counterparts in `other`.
    float Apart(const Yard& other) const {
        float worst = 0;
        for (size_t i = 0; i < bodies.size(); ++i)
            worst = std::max(
                worst, Vec3::Distance(t.world.Position(bodies[i]), other.t.world.Position(other.bodies[i])));
        return worst;
    }
};

/// Where the world's bodies touch now, in an order of their own.
std::vector<ContactPoint3D> Touching(const PhysicsWorld3D& w) {
    std::vector<ContactPoint3D> points;
    w.TouchingPoints(points);
    auto key = [](const ContactPoint3D& p) { return std::tuple(p.point.x, p.point.y, p.point.z); };
    std::sort(points.begin(), points.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return points;
}

bool SamePoints(const std::vector<ContactPoint3D>& a, const std::vector<ContactPoint3D>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
               return p.point == q.point && p.normal == q.normal && p.separation == q.separation;
           });
}

/// Over 60 steps of a throw into the boxes from the same start, how far the mirror parts from
/// the original at worst.
float WorstAfterThrow(Yard& original, Yard& mirror) {
    original.Throw();
    mirror.Throw();
    float worst = 0;
    for (int i = 0; i < 60; ++i) {
        original.t.Step();
        mirror.t.Step();
        worst = std::max(worst, mirror.Apart(original));
    }
    return worst;
}

// The mirror's boxes were knocked about before (its contacts are another history's), then
// every body takes its original's state as the original rests, asleep.
TEST(PhysicsContactCopy, AMirrorWithAnotherHistoryFollowsTheThrowOnlyWithItsOriginalsContacts) {
    struct Case {
        const char* name;
        std::initializer_list<uint64_t> mirrorOrder;
    };
    for (const Case& c : {Case{"made alike", {1, 2, 3, 4, 5}}, Case{"the cube made last", {1, 5, 2, 3, 4}},
                          Case{"made the other way round", {5, 4, 3, 2, 1}}}) {
        for (bool contacts : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (contacts ? ", with contacts" : ", state alone"));
            Yard original({1, 2, 3, 4, 5});
            Yard mirror(c.mirrorOrder);
            original.t.Step(300);
            ASSERT_TRUE(original.t.world.IsSleeping(original.bodies[1]));
            mirror.Throw();
            mirror.t.Step(20); // knocked: its boxes fly apart
            mirror.Anchor(original, contacts);
            // What the mirrors touched in their own past is gone, and they touch where and as
            // their originals do.
            EXPECT_EQ(SamePoints(Touching(mirror.t.world), Touching(original.t.world)), contacts);
            const float worst = WorstAfterThrow(original, mirror);
            std::printf("[contact copy] %-26s %-14s worst %.7f\n", c.name,
                        contacts ? "contacts" : "state alone", worst);
            if (contacts)
                EXPECT_LE(worst, 1e-5f);
            else
                EXPECT_GT(worst, 1e-3f) << "the fixture no longer shows what the contacts are for";
        }
    }
}

// Two boxes that touched in the mirror's past and stand apart in the original world: taking
// the originals' contacts leaves the mirrors none between them (Bullet would keep those of a
// sleeping pair), nor with the floor beyond the originals'. Stale ids in the list are skipped.
TEST(PhysicsContactCopy, MirrorsWhoseOriginalsDoNotTouchLoseWhatTheyTouchedBefore) {
    TestWorld3D original, mirror;
    auto yard = [](TestWorld3D& t, float gap) {
        BodyId floor = t.CreateFloor();
        BodyId left = t.CreateBox({0, 0.5f, 0});
        BodyId right = t.CreateBox({1 + gap, 0.5f, 0});
        t.Step(300);
        EXPECT_TRUE(t.world.IsSleeping(left));
        return std::vector<PhysicsWorld3D::Mirror>{{floor, floor}, {left, left}, {right, right}};
    };
    auto mirrors = yard(original, 2.0f);
    yard(mirror, 0.0f);
    const BodyId left = mirrors[1].mirror, right = mirrors[2].mirror;
    mirror.world.SetState(right, original.world.GetState(right));
    ASSERT_FALSE(SamePoints(Touching(mirror.world), Touching(original.world)));
    // Ids of bodies made and removed again, far from the others: stale in their worlds.
    auto staleIn = [](TestWorld3D& t) {
        BodyId gone = t.CreateBox({50, 50, 50});
        t.world.RemoveBody(gone);
        return gone;
    };
    mirrors.push_back({staleIn(original), left});
    mirrors.push_back({right, staleIn(mirror)});
    mirror.world.CopyContactsFrom(original.world, mirrors);
    EXPECT_TRUE(SamePoints(Touching(mirror.world), Touching(original.world)));
    EXPECT_TRUE(mirror.world.IsSleeping(left));
    EXPECT_TRUE(mirror.world.IsSleeping(right));
}

} // namespace
} // namespace sc::physics::test
