// Every component type the program knows goes through a scene file and back with every
// scene field changed from its default: what the reflection declares, the file can carry.
#include "Scripts/GameplayComponents.hpp"
#include "app/GameComponents.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>

#include <set>

namespace sc {
namespace {

/// Moves every scene field away from its default: flips, offsets, a second enum value,
/// two-element lists, references to another object, one event binding. Values with a rule of
/// their own get one the rule takes (a mesh the library holds).
class Scrambler final : public FieldVisitor {
public:
    Scrambler(SceneObject& self, SceneObject& other) : self_(self), other_(other) {}
    void Value(const char*, FieldKind k, bool& v) override {
        if (k == FieldKind::Scene) v = !v;
    }
    void Value(const char*, FieldKind k, int& v) override {
        if (k == FieldKind::Scene) v += 7;
    }
    void Value(const char*, FieldKind k, float& v) override {
        if (k == FieldKind::Scene) v += 1.25f;
    }
    void Value(const char* name, FieldKind k, std::string& v) override {
        if (k == FieldKind::Scene) v = std::string(name ? name : "") == "mesh" ? "sphere" : v + "x";
    }
    void Value(const char*, FieldKind k, Vec2& v) override {
        if (k == FieldKind::Scene) v += Vec2{1, 2};
    }
    void Value(const char*, FieldKind k, Vec3& v) override {
        if (k == FieldKind::Scene) v += Vec3{1, 2, 3};
    }
    void Value(const char*, FieldKind k, Quat& v) override {
        if (k == FieldKind::Scene) v = Quat::FromEuler(10, 20, 30);
    }
    void Value(const char*, FieldKind k, Rgba& v) override {
        if (k == FieldKind::Scene) v = {0.25f, 0.5f, 0.75f, 0.5f};
    }
    void Enum(const char*, FieldKind k, int& v, const EnumInfo& info) override {
        if (k != FieldKind::Scene) return;
        for (auto& [name, value] : info.values)
            if (value != v) {
                v = value;
                return;
            }
    }
    void Reference(const char*, FieldKind k, RefBase& r) override {
        // Another object: a camera rig may not follow itself.
        if (k != FieldKind::Scene || r.Assign(&other_)) return;
        // A reference to a component the object lacks: give it one, so required ones are set.
        const TypeInfo* wanted = TypeRegistry::Instance().Find(r.TargetTypeName());
        if (wanted && wanted->create) {
            other_.Add(*wanted);
            r.Assign(&other_);
        }
    }
    void Event(const char*, FieldKind k, SceneEvent& e) override {
        if (k == FieldKind::Scene) e.bindings.push_back({&self_, "SetActive", true});
    }
    bool BeginList(const char*, FieldKind k, std::size_t& count) override {
        if (k != FieldKind::Scene) return false;
        count = 2;
        return true;
    }
    void EndList() override {}
    bool BeginRecord(const char*, FieldKind k) override { return k == FieldKind::Scene; }
    void EndRecord() override {}
    bool Reads() const override { return true; }

private:
    SceneObject& self_;
    SceneObject& other_;
};

TEST(EveryComponentType, RoundTripsThroughASceneFileWithEveryFieldChanged) {
    Runner runner;
    int tried = 0;
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
        if (!type->create) continue;
        SCOPED_TRACE(type->name);
        Scene first("first", -1);
        SceneObject& go = SceneObject::Create("Holder", first);
        SceneObject& other = SceneObject::Create("Other", first);
        Component& c = go.Add(*type);
        Scrambler scramble(go, other);
        type->VisitFields(c, scramble);
        std::string saved = SaveSceneText(first);

        Scene second("second", -1);
        try {
            LoadSceneText(saved, "saved.json", second);
        } catch (const SceneFileError& e) {
            ADD_FAILURE() << e.what() << "\n" << saved;
            continue;
        }
        EXPECT_EQ(SaveSceneText(second), saved);
        ++tried;
    }
    EXPECT_GT(tried, 10) << "the program's component types were not linked in";
}

TEST(GameComponents, AModuleRegistersWhatItBuildsOnOnceAndTheGameNamesAModuleLeftOut) {
    // A registry of its own, apart from the shared instance, so what it holds comes from the calls
    // below.
    TypeRegistry types;
    RegisterGameplayComponents(types);
    for (const char* module : {"sc_scripts", "sc_prediction_example", "sc_prediction_utility",
                               "sc_prediction", "sc_ui", "sc_render", "sc_tween", "sc_physics", "sc_core"})
        EXPECT_TRUE(types.HasModule(module)) << module;
    EXPECT_FALSE(types.HasModule("sc_scenefile")) << "the behaviours do not build on the scene files";
    for (const char* type :
         {"Movements", "ProjectileShooter3D", "Button", "MeshRenderer", "BoxCollider", "Transform"})
        EXPECT_NE(types.Find(type), nullptr) << type;
    EXPECT_NE(types.assets().Find("Material"), nullptr);

    // Registering a second time must add nothing, so the count is taken between the two calls.
    const std::size_t count = types.All().size();
    RegisterGameplayComponents(types);
    EXPECT_EQ(types.All().size(), count);
    const auto& modules = types.Modules();
    // A set drops duplicates, so equal sizes mean that no module name is repeated.
    EXPECT_EQ(std::set<std::string>(modules.begin(), modules.end()).size(), modules.size())
        << "each module once";

    // The game's check names the libraries that never registered, in the order given.
    EXPECT_EQ(UnregisteredModules(types, "sc_core,sc_scenefile,sc_physics,sc_lines"),
              (std::vector<std::string>{"sc_scenefile", "sc_lines"}));
    // This has to follow the check above, which expects sc_scenefile to be absent, while this call
    // registers it.
    RegisterGameComponents(types); // every library of this build: nothing is left out
    EXPECT_TRUE(types.HasModule("sc_scenefile"));
    EXPECT_NE(types.Find("TriggerEvent"), nullptr);
}

} // namespace
} // namespace sc
