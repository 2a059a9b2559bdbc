// Sets a behaviour's scene fields by name in tests, through the same reflection that scene
// files use, so private designer settings (`_pivotPlayer`, `_force`) are reached the way a
// level reaches them. A dotted name walks into records ("cubeTypes.Value").
#pragma once

#include "platform/core/SceneObject.hpp"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace sc::test {

namespace detail {

template <class V>
class FieldWriter final : public FieldVisitor {
public:
    FieldWriter(std::string path, const V& value) : path_(std::move(path)), value_(value) {}
    bool found() const { return found_; }

    void Value(const char* n, FieldKind, bool& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, int& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, float& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, std::string& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, Vec2& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, Vec3& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, Quat& v) override { Leaf(n, v); }
    void Value(const char* n, FieldKind, Rgba& v) override { Leaf(n, v); }
    void Enum(const char* n, FieldKind, int& v, const EnumInfo&) override { Leaf(n, v); }
    void Reference(const char* n, FieldKind, RefBase& r) override {
        if (auto* elem = Element<Object*>(n)) {
            r.Assign(*elem);
        } else if constexpr (std::is_convertible_v<V, Object*>) {
            if (Match(n)) r.Assign(value_), found_ = true;
        }
    }
    void Event(const char*, FieldKind, SceneEvent&) override {}
    bool BeginList(const char* n, FieldKind, std::size_t& count) override {
        if constexpr (IsVector<V>::value) {
            if (Match(n)) {
                count = value_.size();
                inList_ = true;
                index_ = 0;
                found_ = true;
                return true;
            }
        }
        return false;
    }
    void EndList() override { inList_ = false; }
    bool BeginRecord(const char* n, FieldKind) override {
        const std::string p = Prefix() + n;
        if (path_.rfind(p + ".", 0) != 0) return false;
        stack_.push_back(n);
        return true;
    }
    void EndRecord() override { stack_.pop_back(); }
    bool Reads() const override { return true; }

private:
    std::string Prefix() const {
        std::string p;
        for (auto& s : stack_)
            p += s + ".";
        return p;
    }
    bool Match(const char* n) const { return n && Prefix() + n == path_; }
    template <class E>
    const E* Element(const char* n) {
        if constexpr (IsVector<V>::value) {
            if (inList_ && !n && index_ < value_.size()) {
                if constexpr (std::is_convertible_v<typename V::value_type, E>) {
                    elem_ = value_[index_++];
                    return &elem_;
                }
            }
        }
        return nullptr;
    }
    template <class T>
    void Leaf(const char* n, T& v) {
        if constexpr (IsVector<V>::value) {
            if (inList_ && !n) {
                if constexpr (std::is_convertible_v<typename V::value_type, T>) v = value_[index_++];
            }
        } else if constexpr (std::is_convertible_v<V, T>) {
            if (Match(n)) v = static_cast<T>(value_), found_ = true;
        }
    }

    std::string path_;
    const V& value_;
    std::vector<std::string> stack_;
    bool found_ = false;
    bool inList_ = false;
    std::size_t index_ = 0;
    Object* elem_ = nullptr;
};

} // namespace detail

/// Writes `value` into the scene or run-time field `path` of `c`; throws when no field of
/// that name takes it. References take an Object* (a scene object stands for its component).
template <class V>
void Set(Component& c, const std::string& path, const V& value) {
    detail::FieldWriter<V> w(path, value);
    c.Type().VisitFields(c, w);
    if (!w.found()) throw std::invalid_argument("no field '" + path + "' on " + c.Type().name);
}

inline void Set(Component& c, const std::string& path, const char* value) {
    Set(c, path, std::string(value));
}

/// A list of references (Object* each) for Set.
using Objects = std::vector<Object*>;

} // namespace sc::test
