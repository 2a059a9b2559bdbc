// The selection: set, replace, clear, read as nothing once its object is destroyed, and kept
// per engine.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Selection.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(Selection, SetReplaceClearAndDestroyed) {
    Runner runner;
    EXPECT_EQ(Selection::Selected(), nullptr);
    Selection::Clear(); // nothing selected yet: nothing to do
    auto& a = SceneObject::Create("A");
    auto& b = SceneObject::Create("B");
    Selection::Set(a);
    EXPECT_EQ(Selection::Selected(), &a);
    EXPECT_TRUE(Selection::IsSelected(a));
    Selection::Set(b);
    EXPECT_FALSE(Selection::IsSelected(a));
    EXPECT_EQ(Selection::Selected(), &b);
    Selection::Clear();
    EXPECT_EQ(Selection::Selected(), nullptr);

    Selection::Set(a);
    DestroyNow(&a);
    EXPECT_EQ(Selection::Selected(), nullptr);
    runner.Step(0.02f);
    EXPECT_EQ(Selection::Selected(), nullptr);
}

TEST(Selection, EachEngineHasItsOwn) {
    Runner outer;
    auto& a = SceneObject::Create("A");
    Selection::Set(a);
    {
        Runner inner;
        EXPECT_EQ(Selection::Selected(), nullptr);
        Selection::Set(SceneObject::Create("B"));
    }
    EXPECT_EQ(Selection::Selected(), &a);
}

} // namespace
} // namespace sc
