/*
 * Looks up reflected types, their members, enum names and asset types, and walks a component's
 * fields with a visitor. Member lookups start at the type itself and climb the base links, while a
 * field visit runs the other way, base first. One use of that visit is giving the references in a
 * component their field names. The two registries are reached through a single instance, created
 * on first use, which owns the asset registry as well.
 */
#include "platform/core/Reflect.hpp"

#include "platform/core/SceneObject.hpp"

#include <algorithm>
#include <array>

namespace sc {

// When two names share a value, the first listed wins. The pointer refers to text held in
// `values`, so it lasts only as long as that entry.
const char* EnumInfo::NameOf(int v) const {
    for (auto& [name, value] : values)
        if (value == v) return name.c_str();
    return nullptr;
}

// Leaves `out` untouched when the name is unknown.
bool EnumInfo::ValueOf(std::string_view name, int& out) const {
    for (auto& [n, value] : values)
        if (n == name) {
            out = value;
            return true;
        }
    return false;
}

namespace {
/// Names each reference after the innermost named field around it.
class ReferenceNamer final : public FieldVisitor {
public:
    void Value(const char*, FieldKind, bool&) override {}
    void Value(const char*, FieldKind, int&) override {}
    void Value(const char*, FieldKind, float&) override {}
    void Value(const char*, FieldKind, std::string&) override {}
    void Value(const char*, FieldKind, Vec2&) override {}
    void Value(const char*, FieldKind, Vec3&) override {}
    void Value(const char*, FieldKind, Quat&) override {}
    void Value(const char*, FieldKind, Rgba&) override {}
    void Enum(const char*, FieldKind, int&, const EnumInfo&) override {}
    void Reference(const char* name, FieldKind, RefBase& r) override {
        // A list element has no name of its own and takes the list's: a null name inside list
        // "targets" gives "targets". With neither, the reference keeps the name it already had.
        if (const char* n = name ? name : enclosingList_) r.NameField(n);
    }
    void Event(const char*, FieldKind, SceneEvent&) override {}
    bool BeginList(const char* name, FieldKind, std::size_t&) override {
        // Lists nest a few deep at most; past the stack's depth the outer name stays.
        if (depth_ < outer_.size()) outer_[depth_] = enclosingList_;
        // Counts even past the stack's depth, so that each EndList still pairs with its BeginList.
        // A ninth nested list saves nothing and changes no name, and closing it restores nothing.
        ++depth_;
        if (name && depth_ <= outer_.size()) enclosingList_ = name;
        return true;
    }
    void EndList() override {
        --depth_;
        if (depth_ < outer_.size()) enclosingList_ = outer_[depth_];
    }
    bool BeginRecord(const char*, FieldKind) override { return true; }
    void EndRecord() override {}
    bool Reads() const override { return false; }

private:
    const char* enclosingList_ = nullptr;
    std::array<const char*, 8> outer_{}; // the names around each open list; no allocation
    std::size_t depth_ = 0;
};
} // namespace

void NameReferenceFields(Component& c) {
    ReferenceNamer namer;
    c.Type().VisitFields(c, namer);
}

void TypeInfo::VisitFields(Component& c, FieldVisitor& v) const {
    if (base) base->VisitFields(c, v);
    for (auto& f : fields)
        f.visit(c, v);
}

// The nearest type wins, so a method of a derived type hides one of the same name in its base.
const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

const CommandInfo* TypeInfo::FindCommand(std::string_view menuText) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& c : t->commands)
            if (c.menuText == menuText) return &c;
    return nullptr;
}

// Covers this type's own fields, not its base's. Only neighbouring repeats merge and ungrouped
// fields are skipped: A, A, none, A, B, A gives A, B, A.
std::vector<std::string> TypeInfo::FieldGroups() const {
    std::vector<std::string> out;
    for (const FieldInfo& f : fields)
        if (!f.group.empty() && (out.empty() || out.back() != f.group)) out.push_back(f.group);
    return out;
}

// Compares addresses, not names, and a type counts as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

// False means the module was already begun; the name is recorded here, before the caller adds
// anything.
bool TypeRegistry::BeginModule(std::string_view module) {
    if (HasModule(module)) return false;
    modules_.emplace_back(module);
    return true;
}

bool TypeRegistry::HasModule(std::string_view module) const {
    return std::find(modules_.begin(), modules_.end(), module) != modules_.end();
}

// Keeps the pointer, not a copy, so `info` must outlive its use through the registry. A second
// type of the same name replaces the first.
void TypeRegistry::Add(TypeInfo* info) {
    types_[info->name] = info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : types_)
        out.push_back(info);
    return out;
}

AssetRegistry& AssetRegistry::Instance() {
    return TypeRegistry::Instance().assets();
}

void AssetRegistry::Add(AssetTypeInfo info) {
    // Copied out first, because `info` is moved from in the next statement.
    std::string key = info.name;
    types_[key] = std::move(info);
}

const AssetTypeInfo* AssetRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

// Asks each asset type in the map's order and returns the first that accepts the object, or null
// when none does.
const AssetTypeInfo* AssetRegistry::TypeOf(const Object& o) const {
    for (auto& [name, info] : types_)
        if (info.isInstance(o)) return &info;
    return nullptr;
}

std::vector<const AssetTypeInfo*> AssetRegistry::All() const {
    std::vector<const AssetTypeInfo*> out;
    for (auto& [name, info] : types_)
        out.push_back(&info);
    return out;
}

} // namespace sc
