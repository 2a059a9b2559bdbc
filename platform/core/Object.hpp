// Identity and lifetime of engine objects, and the handles that refer to them.
//
// Objects live in std::shared_ptr. Destroying one is a state change, not a free: the
// object is marked destroyed, every handle to it reads absent from then on, and the
// memory goes when the last strong holder (its owner, or a task that captured it) lets go.
// So a handle check is the one "does it still exist" test, and using an absent handle
// raises AbsentRefError instead of touching freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace sc {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    // A copy is a new object: new id, not destroyed, not yet attached to anything.
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// True once Destroy/DestroyNow has run on this object.
    bool IsDestroyed() const { return destroyed_; }
    /// Unique for the life of the program; never reused.
    std::uint64_t InstanceId() const { return id_; }
    /// Name used in messages (the object's name, or the owner's for a component).
    virtual std::string DisplayName() const { return "object"; }

protected:
    friend void DestroyNow(Object* o);
    friend class SceneObject;
    void MarkDestroyed() { destroyed_ = true; }

private:
    std::uint64_t id_;
    bool destroyed_ = false;
};

/// Raised when code uses a reference that is not set or whose target was destroyed.
class AbsentRefError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Type-erased part of a reference: a weak link to an object plus the name of the field
/// it sits in (for messages). Scene loading, copying and reports work on this.
///
/// A reference field of a component is named by the component's reflection (the name given
/// to `t.Field` / `t.Runtime`) when the component is attached to its object, so the name is
/// written once; a reference that no reflection lists (a plain struct's) may be given its
/// name at construction, `Ref<SceneObject> prefab_{"Prefab"}`.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const char* field) : field_(field) {}
    RefBase(const RefBase& o) : target_(o.target_), raw_(o.raw_), field_(o.field_ ? o.field_ : nullptr) {}
    RefBase& operator=(const RefBase& o) {
        // The field name belongs to the slot, not to the value: keep ours.
        target_ = o.target_;
        raw_ = o.raw_;
        if (!field_) field_ = o.field_;
        return *this;
    }
    virtual ~RefBase() = default;

    /// Live target, or nullptr when unset or destroyed.
    Object* GetObject() const {
        if (!raw_ || target_.expired() || raw_->IsDestroyed()) return nullptr;
        return raw_;
    }
    explicit operator bool() const { return GetObject() != nullptr; }
    /// True when the reference was never set (as opposed to set and since destroyed).
    bool IsUnset() const { return raw_ == nullptr; }
    void Reset() {
        target_.reset();
        raw_ = nullptr;
    }
    const char* FieldName() const { return field_ ? field_ : "?"; }
    /// Names the field this reference sits in; `name` must outlive it (the reflection's
    /// names are string literals).
    void NameField(const char* name) { field_ = name; }

    /// Points this reference at `o` (or at the component of the wanted type on `o` when `o`
    /// is a scene object). Returns false, leaving the reference unset, when the type does not fit.
    virtual bool Assign(Object* o) = 0;
    /// The type name this reference accepts, for messages ("SceneObject", "Transform", "Player").
    virtual const char* TargetTypeName() const = 0;

protected:
    void SetRaw(Object* o) {
        if (!o) {
            Reset();
            return;
        }
        target_ = o->weak_from_this();
        raw_ = o;
    }
    [[noreturn]] void ThrowMissing() const;

    std::weak_ptr<Object> target_;
    Object* raw_ = nullptr;
    const char* field_ = nullptr;
};

/// Name of a referable type, used by references for messages and scene-file checks:
/// `T::kTypeName` where the type declares one (every reflected component does).
template <class T>
const char* RefTypeName() {
    if constexpr (requires { T::kTypeName; })
        return T::kTypeName;
    else
        return "Object";
}

/// Resolves `o` to a T: itself when it is one, or (for component types) the first T on the
/// scene object `o` / on the object of the component `o`. Defined in SceneObject.hpp.
template <class T>
T* ResolveRef(Object* o);

/// A non-owning, typed reference to a scene object or component: the form of every scene
/// reference field. Reads as absent once the target is destroyed.
template <class T>
class Ref final : public RefBase {
public:
    Ref() = default;
    explicit Ref(const char* field) : RefBase(field) {}
    Ref(T* p) { Set(p); }
    Ref(const std::shared_ptr<T>& p) { Set(p.get()); }
    Ref(const Ref&) = default;
    Ref& operator=(const Ref&) = default;
    Ref& operator=(T* p) {
        Set(p);
        return *this;
    }
    Ref& operator=(const std::shared_ptr<T>& p) {
        Set(p.get());
        return *this;
    }

    /// Live target or nullptr.
    T* Get() const { return static_cast<T*>(GetObject()); }
    /// Live target; raises AbsentRefError naming the field when absent.
    T& operator*() const { return Checked(); }
    T* operator->() const { return &Checked(); }
    T& Checked() const {
        T* p = Get();
        if (!p) ThrowMissing();
        return *p;
    }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    void Set(T* p) { SetRaw(static_cast<Object*>(p)); }
    bool Assign(Object* o) override {
        T* t = o ? ResolveRef<T>(o) : nullptr;
        Set(t);
        return t != nullptr || o == nullptr;
    }
    const char* TargetTypeName() const override { return RefTypeName<T>(); }
};

} // namespace sc
