// What an engine keeps is its own: two runners in one process share no random generator and no
// layer table, so no test depends on the tests that ran before it.
#include "platform/core/Layers.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Runner.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sc {
namespace {

std::vector<int> Draws() {
    std::vector<int> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(Random::Range(0, 1000000));
    return v;
}

TEST(RunnerState, EachRunnerStartsFromItsOwnSeedAndLayerNames) {
    std::vector<int> seven;
    {
        Runner first(7);
        seven = Draws();
        Layers::Define("Ground", 8);
        EXPECT_EQ(Layers::Number("Ground"), 8);
    }
    {
        Runner again(7);
        EXPECT_EQ(Draws(), seven) << "a runner starts from its seed, whatever ran before";
        EXPECT_EQ(Layers::Number("Ground"), -1) << "layers declared in another engine";
        // Two names are built in; a scene declares every other layer it uses.
        EXPECT_EQ(Layers::Number("Default"), Layers::kDefault);
        EXPECT_EQ(Layers::Number("No Ray Hits"), Layers::kNoRayHitsLayer);
        for (int layer = 2; layer < 32; ++layer)
            EXPECT_EQ(Layers::Name(layer), "") << "layer " << layer << " has a name nobody declared";
    }

    Runner outer; // seed 0
    Draws();
    Layers::Define("Ground", 9);
    {
        Runner inner(7); // the newest runner is the running one while it lives
        EXPECT_EQ(Draws(), seven);
        EXPECT_EQ(Layers::Number("Ground"), -1);
        Layers::Define("Lava", 12);
    }
    // The outer engine goes on where it was: its generator past five draws, its own layers.
    RandomGenerator expected(0);
    for (int i = 0; i < 5; ++i)
        expected.Range(0, 1000000);
    EXPECT_EQ(Random::Range(0, 1000000), expected.Range(0, 1000000));
    EXPECT_EQ(Layers::Number("Ground"), 9);
    EXPECT_EQ(Layers::Number("Lava"), -1);
}

} // namespace
} // namespace sc
