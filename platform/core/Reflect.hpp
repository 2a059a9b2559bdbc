// Reflection of scene data: every component type declares its fields and its callable
// operations once, and that one declaration drives scene-file loading and saving, copying
// objects with reference remapping, the headless run report and delayed calls by name.
//
// A component declares, in its header:
//
//     class Movements : public Behaviour {
//         SC_COMPONENT(Movements, Behaviour)
//     public:
//         static void Reflect(TypeBuilder<Movements>& t) {
//             t.Field("_force", &Movements::_force);            // scene data
//             t.Runtime("forcePool", &Movements::forcePool);    // run-time state, reported only
//             t.Method("ResetLine", &Movements::ResetLine);     // callable by name
//             t.Command("Reset Line", &Movements::ResetLine);   // design-time, by menu text
//         }
//     };
//
// and its module's registration function (RegisterGameplayComponents for Scripts/, ...) names
// it once, `types.Add<Movements>();`, so that scene files can name it. Registration is an
// explicit call made at start-up, never a static initialiser: the app's RegisterGameComponents
// calls every module's, and each module's calls those of the modules it builds on.
//
// Field values are walked by a FieldVisitor; leaf types have a virtual overload each, and
// lists and records are walked through Begin/End pairs, so the visitors (JSON reader and
// writer, copier, reporter) live in their own translation units and nothing here needs JSON.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/core/Object.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sc {

class Component;
class SceneEvent;

enum class FieldKind {
    Scene,   ///< Set by the level designer; loaded, saved and copied.
    Runtime, ///< Lives only while the game runs; reported, never loaded or copied.
};

/// Names of an enumeration's values, in declaration order with their numbers.
struct EnumInfo {
    std::vector<std::pair<std::string, int>> values;
    const char* NameOf(int v) const;
    bool ValueOf(std::string_view name, int& out) const;
};

/// Specialise for every enum used as a field: `template <> const EnumInfo& EnumInfoOf<Mode>()`.
template <class E>
const EnumInfo& EnumInfoOf();

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    // `name` is null for list elements.
    virtual void Value(const char* name, FieldKind k, bool& v) = 0;
    virtual void Value(const char* name, FieldKind k, int& v) = 0;
    virtual void Value(const char* name, FieldKind k, float& v) = 0;
    virtual void Value(const char* name, FieldKind k, std::string& v) = 0;
    virtual void Value(const char* name, FieldKind k, Vec2& v) = 0;
    virtual void Value(const char* name, FieldKind k, Vec3& v) = 0;
    virtual void Value(const char* name, FieldKind k, Quat& v) = 0;
    virtual void Value(const char* name, FieldKind k, Rgba& v) = 0;
    virtual void Enum(const char* name, FieldKind k, int& v, const EnumInfo& info) = 0;
    virtual void Reference(const char* name, FieldKind k, RefBase& r) = 0;
    virtual void Event(const char* name, FieldKind k, SceneEvent& e) = 0;
    /// Opens a list. A reading visitor sets `count` to the number of stored elements; the
    /// caller resizes the list and visits `count` elements, then calls EndList. Returns false
    /// to skip the list (nothing to read, or a kind this visitor ignores).
    virtual bool BeginList(const char* name, FieldKind k, std::size_t& count) = 0;
    virtual void EndList() = 0;
    /// Opens a record (a plain struct with its own Fields). Returns false to skip it.
    virtual bool BeginRecord(const char* name, FieldKind k) = 0;
    virtual void EndRecord() = 0;
    /// True when the visitor writes into the fields (so lists may be resized).
    virtual bool Reads() const = 0;
};

/// A record type is any struct with `void Fields(FieldVisitor&)`.
template <class T>
concept Record = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
void Visit(FieldVisitor& v, const char* name, FieldKind k, T& value) {
    if constexpr (std::is_enum_v<T>) {
        int raw = static_cast<int>(value);
        v.Enum(name, k, raw, EnumInfoOf<T>());
        value = static_cast<T>(raw);
    } else if constexpr (std::is_base_of_v<RefBase, T>) {
        v.Reference(name, k, value);
    } else if constexpr (std::is_same_v<T, SceneEvent>) {
        v.Event(name, k, value);
    } else if constexpr (IsVector<T>::value) {
        std::size_t n = value.size();
        if (!v.BeginList(name, k, n)) return;
        if (v.Reads()) value.resize(n);
        for (std::size_t i = 0; i < n && i < value.size(); ++i) {
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool b = value[i];
                v.Value(nullptr, k, b);
                value[i] = b;
            } else {
                Visit(v, nullptr, k, value[i]);
            }
        }
        v.EndList();
    } else if constexpr (Record<T>) {
        if (!v.BeginRecord(name, k)) return;
        value.Fields(v);
        v.EndRecord();
    } else {
        v.Value(name, k, value);
    }
}

/// Gives every reference among the reflected fields of `c` (scene and run-time ones, inside
/// lists and records too) the name its reflection declares, for error messages; a list's
/// elements take the list's name. The object model does this when it attaches a component.
void NameReferenceFields(Component& c);

/// Shorthand inside a record's Fields: `SC_FIELD(v, Value);`.
#define SC_FIELD(visitor, member) ::sc::Visit(visitor, #member, ::sc::FieldKind::Scene, member)
#define SC_RUNTIME_FIELD(visitor, member) ::sc::Visit(visitor, #member, ::sc::FieldKind::Runtime, member)

/// The argument of an operation called by name: none, bool, int, float or string.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const MethodArg&)> call;
};

/// A design-time command: an operation a design tool offers by its menu text
/// ("Definied", "Show all items") and runs on a scene loaded in design mode.
struct CommandInfo {
    std::string menuText;
    std::function<void(Component&)> run;
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Scene;
    std::function<void(Component&, FieldVisitor&)> visit;
    /// The scene must set it: a scene file that leaves a required reference unset, or puts
    /// null into a required list or record of references, is refused.
    bool required = false;
    /// A rule its value keeps in scene data (see TypeBuilder::Check); may be empty.
    std::function<const char*(const Component&)> rule = nullptr;
    /// The designer's heading this field sits under (see TypeBuilder::Group), or empty.
    std::string group;
};

struct TypeInfo {
    std::string name;
    /// Design-time menu path ("Prediction System/Prediction Object"), or empty.
    std::string menuPath;
    const TypeInfo* base = nullptr;
    bool isBehaviour = false;
    /// Behaviours run their hooks in ascending order of this value, ties in creation order.
    int executionOrder = 0;
    /// Component types a component of this type cannot do without on its object. When it
    /// wakes on an object that lacks one, a default one is added ahead of it (and wakes
    /// first); while it is there, the last component of a required type on its object cannot
    /// be destroyed on its own. Inherited by derived types.
    std::vector<const TypeInfo*> requiredComponents;
    std::function<std::shared_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<CommandInfo> commands;
    /// The design-time rule run when a designer adds a component of this type (or resets it):
    /// it fills scene data from the object the component sits on, before the component wakes
    /// (SceneObject::AddAsDesigner). May be empty; inherited by derived types.
    std::function<void(Component&)> designReset;

    /// Visits every field, base type's first.
    void VisitFields(Component& c, FieldVisitor& v) const;
    /// This type's or an ancestor's operation of that name, or null.
    const MethodInfo* FindMethod(std::string_view name) const;
    bool IsA(const TypeInfo& other) const;
    /// This type's or an ancestor's design-time command of that menu text, or null.
    const CommandInfo* FindCommand(std::string_view menuText) const;
    /// The designer's headings of this type's own fields, in declared order.
    std::vector<std::string> FieldGroups() const;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A field of T, or of a base of T (a template base that holds what two types share).
    template <class M, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& Field(const char* name, M B::*member) {
        return Add(name, FieldKind::Scene, [member](T& c) -> M& { return c.*member; });
    }
    /// A field inside a member struct of T (or of a base), standing in scene files among T's own
    /// fields: `t.Field("mass", &Body::settings_, &BodySettings::mass)`.
    template <class M, class R, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& Field(const char* name, R B::*record, M R::*member) {
        return Add(name, FieldKind::Scene, [record, member](T& c) -> M& { return (c.*record).*member; });
    }
    template <class M, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& Runtime(const char* name, M B::*member) {
        return Add(name, FieldKind::Runtime, [member](T& c) -> M& { return c.*member; });
    }
    TypeBuilder& Method(const char* name, void (T::*fn)()) {
        info_.methods.push_back(
            {name, ArgKind::None, [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& Method(const char* name, void (T::*fn)(A)) {
        using D = std::decay_t<A>;
        ArgKind kind = std::is_same_v<D, bool>    ? ArgKind::Bool
                       : std::is_same_v<D, int>   ? ArgKind::Int
                       : std::is_same_v<D, float> ? ArgKind::Float
                                                  : ArgKind::String;
        info_.methods.push_back(
            {name, kind, [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(ArgAs<D>(a)); }});
        return *this;
    }
    /// A design-time command under its menu text: `t.Command("Definied", &LevelDestroed::Definied);`.
    TypeBuilder& Command(const char* menuText, void (T::*fn)()) {
        info_.commands.push_back({menuText, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    /// Opens a designer's heading: the fields declared after it, up to the next heading, are
    /// shown under `heading` in the inspector: `t.Group("Timers").Field("timedelete", ...)`.
    TypeBuilder& Group(const char* heading) {
        group_ = heading;
        return *this;
    }
    /// Marks the field declared last as required (see FieldInfo::required):
    /// `t.Field("_rigidbody", &Movements::_rigidbody).Required();`.
    TypeBuilder& Required() {
        if (!info_.fields.empty()) info_.fields.back().required = true;
        return *this;
    }
    /// A rule for the field declared last, checked once a scene file has set all the fields:
    /// `rule` returns why the component's value is refused, or null. The file is then refused
    /// with that reason, naming the field:
    /// `t.Field("mass", &Body::mass_).Check([](const Body& r) { ... });`.
    TypeBuilder& Check(const char* (*rule)(const T&)) {
        if (!info_.fields.empty())
            info_.fields.back().rule = [rule](const Component& c) { return rule(static_cast<const T&>(c)); };
        return *this;
    }
    /// A base that scene files and Add(type) cannot make, though C++ could.
    TypeBuilder& Abstract() {
        info_.create = nullptr;
        return *this;
    }
    TypeBuilder& Menu(const char* path) {
        info_.menuPath = path;
        return *this;
    }
    TypeBuilder& ExecutionOrder(int order) {
        info_.executionOrder = order;
        return *this;
    }
    /// See TypeInfo::designReset: `t.DesignReset(&PredictionObject::Reset);`.
    TypeBuilder& DesignReset(void (T::*fn)()) {
        info_.designReset = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    /// See TypeInfo::requiredComponents: `t.Needs<PredictionObject>();`.
    template <class R>
    TypeBuilder& Needs() {
        info_.requiredComponents.push_back(&R::StaticType());
        return *this;
    }

private:
    template <class Access>
    TypeBuilder& Add(const char* name, FieldKind kind, Access access) {
        FieldInfo f;
        f.name = name;
        f.kind = kind;
        f.visit = [name, kind, access](Component& c, FieldVisitor& v) {
            Visit(v, name, kind, access(static_cast<T&>(c)));
        };
        f.group = group_;
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class D>
    static D ArgAs(const MethodArg& a) {
        if (auto p = std::get_if<D>(&a)) return *p;
        if constexpr (std::is_arithmetic_v<D>) {
            if (auto i = std::get_if<int>(&a)) return static_cast<D>(*i);
            if (auto f = std::get_if<float>(&a)) return static_cast<D>(*f);
            if (auto b = std::get_if<bool>(&a)) return static_cast<D>(*b);
        }
        return D{};
    }

    TypeInfo& info_;
    std::string group_;
};

/// Scene assets: plain objects that are not components (materials). A scene file declares
/// each one once by name; the scene's `assets` owns them and components share them through
/// Ref<T>. An asset type is registered by its module (`types.AddAsset<Material>()`); it must be
/// default-constructible, name itself in `static constexpr const char* kTypeName` (how a
/// reference field tells that it wants an asset) and have `void Fields(FieldVisitor&)` (its
/// scene data), and may have `SetName(std::string)` (given the id the file declares it under).
struct AssetTypeInfo {
    std::string name;
    std::function<std::shared_ptr<Object>()> create;
    std::function<void(Object&, FieldVisitor&)> visitFields;
    std::function<void(Object&, const std::string&)> setName; ///< May be empty.
    std::function<bool(const Object&)> isInstance;
};

class AssetRegistry {
public:
    /// The program's asset types: TypeRegistry::Instance().assets().
    static AssetRegistry& Instance();
    void Add(AssetTypeInfo info);
    const AssetTypeInfo* Find(std::string_view name) const;
    /// The registered type of `o`, or null when `o` is not an asset.
    const AssetTypeInfo* TypeOf(const Object& o) const;
    /// In name order.
    std::vector<const AssetTypeInfo*> All() const;

private:
    std::map<std::string, AssetTypeInfo, std::less<>> types_;
};

namespace detail {
template <class T>
AssetTypeInfo MakeAssetTypeInfo(const char* name) {
    static_assert(
        requires { T::kTypeName; }, "an asset type names itself in kTypeName");
    AssetTypeInfo i;
    i.name = name;
    i.create = [] { return std::make_shared<T>(); };
    i.visitFields = [](Object& o, FieldVisitor& v) { static_cast<T&>(o).Fields(v); };
    if constexpr (requires(T & t, std::string s) { t.SetName(s); })
        i.setName = [](Object& o, const std::string& n) { static_cast<T&>(o).SetName(n); };
    i.isInstance = [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
    return i;
}

template <class T>
TypeInfo& MakeTypeInfo(const char* name) {
    static TypeInfo info = [name] {
        TypeInfo i;
        i.name = name;
        return i;
    }();
    return info;
}

/// The type info of a component type declared with SC_COMPONENT, built from its Reflect the
/// first time it is asked for. A type that C++ says is abstract cannot be created by name.
template <class T>
TypeInfo& ComponentTypeInfo() {
    static TypeInfo& info = []() -> TypeInfo& {
        TypeInfo& i = MakeTypeInfo<T>(T::kTypeName);
        i.base = &T::ReflectBase::StaticType();
        i.isBehaviour = i.base->isBehaviour;
        if constexpr (!std::is_abstract_v<T>) i.create = [] { return std::make_shared<T>(); };
        TypeBuilder<T> builder(i);
        T::Reflect(builder);
        return i;
    }();
    return info;
}
} // namespace detail

/// The component and asset types that scene files can name, by name, and the modules that
/// registered them. Each module library has one registration function that registers the
/// modules it builds on, then adds its own types, one line each:
///
///     void RegisterUiComponents(TypeRegistry& types) {
///         if (!types.BeginModule("sc_ui")) return;   // registered already
///         RegisterRenderComponents(types);
///         types.Add<Canvas, UiRect, Button>();
///     }
class TypeRegistry {
public:
    /// The program's registry, filled at start-up by the registration functions.
    static TypeRegistry& Instance();

    /// Marks `module` (its library's name, "sc_physics") as registered; false when it was
    /// already, so that a module that several others build on registers once.
    bool BeginModule(std::string_view module);
    bool HasModule(std::string_view module) const;
    /// In registration order.
    const std::vector<std::string>& Modules() const { return modules_; }

    template <class... T>
    void Add() {
        (Add(&T::StaticType()), ...);
    }
    template <class... T>
    void AddAsset() {
        (assets_.Add(detail::MakeAssetTypeInfo<T>(T::kTypeName)), ...);
    }
    void Add(TypeInfo* info);

    const TypeInfo* Find(std::string_view name) const;
    /// In name order.
    std::vector<const TypeInfo*> All() const;
    AssetRegistry& assets() { return assets_; }
    const AssetRegistry& assets() const { return assets_; }

private:
    std::map<std::string, TypeInfo*, std::less<>> types_;
    std::vector<std::string> modules_;
    AssetRegistry assets_;
};

} // namespace sc

/// Inside the class body of every reflected component: its type name and type info.
/// `Base` is the reflected parent (Component, Behaviour, Collider, ...).
#define SC_COMPONENT(SC_T_, Base)                                                                            \
public:                                                                                                      \
    using ReflectBase = Base;                                                                                \
    static constexpr const char* kTypeName = #SC_T_;                                                         \
    static ::sc::TypeInfo& StaticType() {                                                                    \
        return ::sc::detail::ComponentTypeInfo<SC_T_>();                                                     \
    }                                                                                                        \
    const ::sc::TypeInfo& Type() const override {                                                            \
        return StaticType();                                                                                 \
    }                                                                                                        \
                                                                                                             \
private:
