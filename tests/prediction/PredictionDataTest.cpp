// Recorded poses and timelines.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "prediction/Data/PredictionCoordinate.hpp"
#include "prediction/Data/PredictionTimeline.hpp"
#include "prediction/PredictionErrors.hpp"
#include "prediction/PredictionMap.hpp"
#include "tests/support/Checks.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sc {
namespace {

// Checks the value types that prediction results are kept in: a coordinate read from a transform
// in world or local space, and a timeline that holds such coordinates in the order they were
// added. The poses are built by hand and no prediction is run, so each expectation follows from
// the test's own input. The last test indexes a timeline and a registry at their end and compares
// the text of the failed check.
TEST(PredictionCoordinate, FromReadsTheWorldOrTheLocalPose) {
    Runner runner;
    SceneObject& parent = SceneObject::Create("Parent");
    parent.transform().SetPosition({1, 2, 3});
    parent.transform().SetRotation(Quat::FromEuler({0, 90, 0}));
    SceneObject& child = SceneObject::Create("Child", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 2});
    child.transform().SetLocalRotation(Quat::FromEuler({0, 45, 0}));
    const Transform& t = child.transform();

    PredictionCoordinate world = PredictionCoordinate::From(t);
    EXPECT_EQ(world.Position(), t.position());
    EXPECT_EQ(world.Rotation(), t.rotation());
    EXPECT_NEAR(world.Position().x, 3.0f, 1e-5f); // +z of a parent turned 90° about y is +x

    EXPECT_EQ(PredictionCoordinate::From(t, CoordinateSpace::World), world);

    PredictionCoordinate local = PredictionCoordinate::From(t, CoordinateSpace::Local);
    EXPECT_EQ(local.Position(), Vec3(0, 0, 2));
    EXPECT_EQ(local.Rotation(), t.localRotation());

    // Integers that name no space must throw instead of falling back to one of the two poses. The
    // second cast is caught as std::logic_error, so what is thrown has to derive from it.
    EXPECT_THROW(PredictionCoordinate::From(t, static_cast<CoordinateSpace>(2)),
                 PredictionNotImplementedError);
    try {
        PredictionCoordinate::From(t, static_cast<CoordinateSpace>(-1));
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "");
    }
}

// A timeline that records only every other pose, as a derived timeline may.
class EveryOtherTimeline : public PredictionTimeline {
public:
    void Add(Vec3 position, Quat rotation) override {
        // The counter advances on each call, stored or not: calls 0, 2 and 4 are kept, 1 and 3
        // dropped.
        if (seen_++ % 2 == 0) PredictionTimeline::Add(position, rotation);
    }

private:
    int seen_ = 0;
};

TEST(PredictionTimeline, ClearKeepsStorageAndAddIsOverridable) {
    PredictionTimeline line;
    for (int i = 0; i < 40; ++i)
        line.Add({float(i), 0, 0}, Quat::Identity());
    ASSERT_EQ(line.Count(), 40);
    EXPECT_EQ(line[39].Position().x, 39.0f);
    // Taken before clear(), since the next Add must land in the same block without a new
    // allocation.
    const PredictionCoordinate* storage = line.data();
    std::size_t capacity = line.capacity();
    line.clear();
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(line.capacity(), capacity);
    line.Add({7, 0, 0}, Quat::Identity());
    EXPECT_EQ(line.data(), storage);

    EveryOtherTimeline filtered;
    // Adding through the base reference reaches the filter only while Add is virtual; otherwise
    // all five poses would be stored instead of three, the last with x = 4.
    PredictionTimeline& base = filtered;
    for (int i = 0; i < 5; ++i)
        base.Add({float(i), 0, 0}, Quat::Identity());
    ASSERT_EQ(filtered.size(), 3u);
    EXPECT_EQ(filtered.back().Position().x, 4.0f);
}

TEST(PredictionData, AnIndexPastTheEndOfATimelineOrARegistryIsMisuse) {
    SC_SKIP_WITHOUT_CHECKS();
    PredictionTimeline timeline;
    timeline.Add({1, 2, 3}, Quat{});
    PredictionMap<int, int> map;
    // Both containers now hold one entry, so index 1 equals the size and is the first one out of
    // range. The map, too, is indexed by position here.
    map.Add(7, 1, 2);
    EXPECT_EQ(test::CheckMessageOf([&] { (void)timeline[0]; }), "");
    EXPECT_EQ(test::CheckMessageOf([&] { (void)timeline[1]; }), "an index past the end of a timeline");
    EXPECT_EQ(test::CheckMessageOf([&] { (void)map[0]; }), "");
    EXPECT_EQ(test::CheckMessageOf([&] { (void)map[1]; }), "an index past the end of a prediction registry");
}

} // namespace
} // namespace sc
