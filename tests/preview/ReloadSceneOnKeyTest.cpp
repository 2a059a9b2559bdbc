// The reload key: the scene that holds it is loaded again by its build index, on its key only.
#include "PreviewWorld.hpp"

#include "prediction/Example/ReloadSceneOnKey.hpp"

namespace sc::test {
namespace {

class ReloadKey : public PreviewWorld {};

TEST_F(ReloadKey, ReloadsItsOwnSceneByIndexOnItsKeyOnly) {
    struct Case {
        const char* name;
        KeyCode key, pressed;
        bool reloads;
    };
    const Case cases[] = {{"R, the default, pressed", KeyCode::R, KeyCode::R, true},
                          {"another key", KeyCode::R, KeyCode::Space, false},
                          {"its own key", KeyCode::Space, KeyCode::Space, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Demo" sits at index 1, behind "Loader", so a reload that went to index 0 would fail the
        // name and index checks below.
        runner.SetBuildList({{"Loader", [](Scene& s) { SceneObject::Create("Loader", s); }},
                             {"Demo", [key = c.key](Scene& s) {
                                  auto& g = SceneObject::Create("Reload", s);
                                  g.Add<ReloadSceneOnKey>().key = key;
                              }}});
        ASSERT_TRUE(runner.LoadSceneNow(1));
        const std::size_t loads = runner.sceneLoads().size();
        // Both the load count and this reference are taken after the first load, so only what the
        // key press causes is measured.
        const Ref<SceneObject> before(Root("Reload"));
        ASSERT_TRUE(before);
        Key(c.pressed);
        Step();
        EXPECT_EQ(runner.sceneLoads().size(), loads + (c.reloads ? 1 : 0));
        EXPECT_EQ(Scenes::Active().name(), "Demo");
        EXPECT_EQ(Scenes::Active().buildIndex(), 1);
        // Name and index read the same with or without a reload; the reference tells them apart,
        // as it turns false once the old object is gone. With key R and Space pressed, it must
        // still hold and the count stay unchanged.
        EXPECT_EQ(!before, c.reloads);
    }
    EXPECT_EQ(ReloadSceneOnKey().key, KeyCode::R);
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
