// Components and an asset type that use every kind of reflected field, for the scene-file tests.
#pragma once

#include "platform/core/Reflect.hpp"
#include "platform/core/SceneObject.hpp"

#include <string>
#include <vector>

namespace sc::test {

// Angry is second in the list but has the value 5, so code that took a name's position for its
// value would give 1 and be noticed.
enum class Mood { Calm = 0, Angry = 5 };

/// A plain material-like asset: a colour and one parameter.
class TestMaterial final : public Object {
public:
    // The name that a scene file gives as the "type" of a material.
    static constexpr const char* kTypeName = "TestMaterial";
    // Fields does not visit this, so it is not scene data; the loading test expects a material
    // with the id "zoo" to end up with that name.
    std::string name = "TestMaterial";
    Rgba color = Rgba::White();
    float width = 1;
    void SetName(std::string n) { name = std::move(n); }
    std::string DisplayName() const override { return name; }
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, color);
        SC_FIELD(v, width);
    }
};

// A record that Zoo holds by value. It is not a component, so Fields hands its members to a
// visitor, and a fault inside is reported by path, as in 'inner.Value'.
struct Inner {
    int Value = 0;
    std::vector<Rgba> colors;
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, Value);
        SC_FIELD(v, colors);
    }
};

struct LevelRecord {
    std::string nameLevel;
    std::vector<Ref<SceneObject>> objectNoActive;
    int lastCubValue = 0;
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, nameLevel);
        SC_FIELD(v, objectNoActive);
        SC_FIELD(v, lastCubValue);
    }
};

/// Receives calls from scene events.
class Probe : public Behaviour {
    SC_COMPONENT(Probe, Behaviour)
public:
    static void Reflect(TypeBuilder<Probe>& t) {
        // Loading fails when this key is absent or null, so a Probe in a file that should load
        // must name a target.
        t.Field("target", &Probe::target).Required();
        // A scene file that sets a run-time field is refused.
        t.Runtime("total", &Probe::total);
        // The five operations take nothing, an int, a float, a string and a bool, in that order,
        // so event arguments of each kind can be bound.
        t.Method("Bump", &Probe::Bump)
            .Method("Add", &Probe::Add)
            .Method("Scale", &Probe::Scale)
            .Method("Say", &Probe::Say)
            .Method("Toggle", &Probe::Toggle);
    }
    Ref<SceneObject> target;
    int total = 0;
    // From here on the members are not given to the builder; tests read them directly to see which
    // operations ran.
    float scale = 1;
    std::string said;
    bool toggled = false;

    void Bump() { ++total; }
    void Add(int n) { total += n; }
    void Scale(float f) { scale *= f; }
    void Say(std::string s) { said += s; }
    void Toggle(bool on) { toggled = on; }
};

/// A component whose field names collide with the keys of a component entry.
class Labelled : public Component {
    SC_COMPONENT(Labelled, Component)
public:
    static void Reflect(TypeBuilder<Labelled>& t) {
        // An inline "type" is read as the component's type, so a value for that field needs the
        // nested "fields" form.
        t.Field("type", &Labelled::type).Field("size", &Labelled::size);
    }
    std::string type = "plain";
    int size = 1;
};

/// One field of every kind.
class Zoo : public Behaviour {
    SC_COMPONENT(Zoo, Behaviour)
public:
    static void Reflect(TypeBuilder<Zoo>& t) {
        t.Field("flag", &Zoo::flag)
            .Field("count", &Zoo::count)
            .Field("speed", &Zoo::speed)
            .Field("label", &Zoo::label)
            .Field("v2", &Zoo::v2)
            .Field("v3", &Zoo::v3)
            .Field("q", &Zoo::q)
            .Field("color", &Zoo::color)
            .Field("mood", &Zoo::mood)
            .Field("ints", &Zoo::ints)
            .Field("bools", &Zoo::bools)
            .Field("points", &Zoo::points)
            .Field("inner", &Zoo::inner)
            .Field("levels", &Zoo::levels)
            .Field("other", &Zoo::other)
            .Field("pivot", &Zoo::pivot)
            .Field("probe", &Zoo::probe)
            .Field("dots", &Zoo::dots)
            .Field("material", &Zoo::material)
            .Field("prefab", &Zoo::prefab)
            .Field("onFire", &Zoo::onFire)
            .Runtime("forcePool", &Zoo::forcePool)
            .Method("Fire", &Zoo::Fire);
    }
    bool flag = false;
    int count = 3;
    float speed = 0.5f;
    std::string label = "zoo";
    Vec2 v2{};
    Vec3 v3{1, 2, 3};
    Quat q{};
    Rgba color = Rgba::White();
    Mood mood = Mood::Calm;
    std::vector<int> ints;
    std::vector<bool> bools;
    std::vector<Vec3> points;
    Inner inner;
    std::vector<LevelRecord> levels;
    Ref<SceneObject> other;
    Ref<Transform> pivot;
    Ref<Probe> probe;
    std::vector<Ref<Transform>> dots;
    Ref<TestMaterial> material;
    // Has the same type as `other`, but can be filled from a template file; the object then sits
    // outside the scene.
    Ref<SceneObject> prefab;
    SceneEvent onFire;
    float forcePool = 0;

    void Fire() { onFire.Raise(); }
};

} // namespace sc::test

namespace sc {
// The definition is in the .cpp, so including files must learn here that a specialization exists,
// or they could instantiate the primary template instead.
template <>
const EnumInfo& EnumInfoOf<test::Mood>();
}
