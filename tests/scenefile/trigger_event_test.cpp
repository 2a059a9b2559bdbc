// The trigger relay raises its scene event for entries of objects with the wanted tag.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "platform/scenefile/TriggerEvent.hpp"

#include <gtest/gtest.h>

namespace sc::test {
namespace {

// Drops two bodies through two trigger boxes whose relays both want the tag "Player", and checks
// that just the tagged one sets off a call on the shared probe. The scene is parsed from text, so
// the relay's target, method and argument are resolved by the loader as well.
const char* kScene = R"({"objects": [
  {"id": "counter", "name": "Counter", "components": [{"type": "Probe", "fields": {"target": {"ref": "counter"}}}]},
  {"name": "Gate", "components": [
    {"type": "BoxCollider", "fields": {"trigger": true, "size": [2, 2, 2]}},
    {"type": "TriggerEvent", "fields": {"tag": "Player",
     "onEnter": [{"target": {"ref": "counter", "component": "Probe"}, "method": "Add", "arg": 10}]}}]},
  {"name": "Ball", "tag": "Player", "transform": {"position": [0, 3, 0]},
   "components": [{"type": "Body"}, {"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}]},
  {"name": "Other Gate", "transform": {"position": [5, 0, 0]}, "components": [
    {"type": "BoxCollider", "fields": {"trigger": true, "size": [2, 2, 2]}},
    {"type": "TriggerEvent", "fields": {"tag": "Player",
     "onEnter": [{"target": {"ref": "counter", "component": "Probe"}, "method": "Bump"}]}}]},
  {"name": "Rock", "transform": {"position": [5, 3, 0]},
   "components": [{"type": "Body"}, {"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}]}
]})";

TEST(TriggerEvents, RaiseTheirEventOncePerEntryOfATaggedObject) {
    Runner runner;
    runner.SetBuildList({{"T", [](Scene& s) { LoadSceneText(kScene, "trigger.json", s); }}});
    // Stops the test on a failed load, since the code below indexes the roots.
    ASSERT_TRUE(runner.LoadSceneNow(0)) << runner.log.lines.at(0).text;
    runner.Run(120, 0.02f); // both bodies fall through their gates and below
    Scene& s = runner.activeScene();
    // Roots are looked up by their order in the scene text: 0 Counter, 1 Gate, 2 Ball, 3 Other
    // Gate.
    auto* probe = s.roots()[0]->Get<Probe>();
    // One entry adds 10; a second would make it 20.
    EXPECT_EQ(probe->total, 10);
    EXPECT_EQ(s.roots()[1]->Get<TriggerEvent>()->count, 1);
    EXPECT_EQ(s.roots()[3]->Get<TriggerEvent>()->count, 0) << "untagged rock";
    // Gate's box reaches down to y = -1 and the ball's half height is 0.25, so below -1.25 it has
    // left the trigger.
    EXPECT_LT(s.roots()[2]->transform().position().y, -2.0f);
    EXPECT_FALSE(runner.log.Contains("Error"));
}

} // namespace
} // namespace sc::test
