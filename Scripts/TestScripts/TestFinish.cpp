/*
 * The trigger handler gives the visible feedback at once and leaves the level change to NextLevel,
 * booked under the name registered in Reflect.
 */
#include "Scripts/TestScripts/TestFinish.hpp"

#include "platform/core/Prefs.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Physics.hpp"

#include <cstdint>

namespace sc {

namespace {
constexpr const char* kLevelKey = "level";
constexpr float kNextLevelDelay = 2.0f;
constexpr int kSceneAfterTheLast = 2;
} // namespace

void TestFinish::Reflect(TypeBuilder<TestFinish>& t) {
    t.Field("_textLevelComplete", &TestFinish::_textLevelComplete)
        .Field("rightSalut", &TestFinish::rightSalut)
        .Field("leftSalut", &TestFinish::leftSalut);
    t.Method("NextLevel", &TestFinish::NextLevel);
}

void TestFinish::OnTriggerEntry(Collider& other) {
    if (other.sceneObject().tag() != "Player") return;
    rightSalut->Play();
    leftSalut->Play();
    _textLevelComplete->sceneObject().SetActive(true);
    CallLater("NextLevel", kNextLevelDelay);
}

void TestFinish::NextLevel() {
    // The largest stored level has no successor in an int: it stays as it is.
    const int stored = PrefStore::GetInt(kLevelKey);
    // The stored level keeps rising even when the scene index below goes back to an earlier scene.
    PrefStore::SetInt(kLevelKey, stored == INT32_MAX ? stored : stored + 1);
    const int next = Scenes::Active().buildIndex() + 1;
    // With 5 scenes, index 3 leads to 4; index 4 gives 5, which is past the end, so 2 is loaded.
    Scenes::Load(next >= Scenes::BuildCount() ? kSceneAfterTheLast : next);
}

} // namespace sc
