// The JSON side of reflected fields, private to platform/scenefile: a visitor that reads a
// component's scene data from a scene-file object, one that writes fields out (for files
// and for run reports), and the number formats both share.
//
// It includes nlohmann/json.hpp, so only this module's .cpp files include it.
#pragma once

#include "platform/core/Reflect.hpp"
#include "platform/core/SceneObject.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sc::scenefile {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

/// A problem found while reading a file. The file-level code turns it into a SceneFileError
/// with the file name and the line of `pointer`.
struct LoadFault {
    std::string pointer;   ///< JSON pointer of the offending value ("/objects/0/components/1").
    std::string object;    ///< Object path, when known.
    std::string component; ///< Component type, when known.
    std::string field;     ///< Field path inside the component ("cubeTypes.Value", "dots[2]").
    std::string reason;
    std::string note; ///< Said after the reason, in brackets ("override of parts/rig.json").
};

[[noreturn]] void Fault(std::string pointer, std::string field, std::string reason);

/// The farthest from the origin a scene file may place anything on an axis: a float there is
/// a whole unit coarse, and physics and rendering stop being exact long before.
inline constexpr float kMaxPosition = 1e7f;
/// How far from 1 the length of a rotation [x, y, z, w] in a file may be; it is made exactly 1.
inline constexpr double kRotationTolerance = 0.01;
/// "1.5", "0", "1e+07": the shortest text that reads back as `f`, for messages.
std::string ShortNumber(float f);
/// "(1.5, 0, -2)" for messages.
std::string DescribeVec(Vec3 v);
/// Faults when `p` lies farther out than kMaxPosition on an axis.
void CheckPosition(Vec3 p, const std::string& pointer, const std::string& field);

/// JSON pointer of `key` under `pointer`, with '~' and '/' escaped.
std::string PointerChild(const std::string& pointer, const std::string& key);
std::string PointerChild(const std::string& pointer, std::size_t index);

/// The shortest decimal that reads back as the same float; non-finite values as the strings
/// "NaN", "Infinity", "-Infinity" (reports only: files refuse them when read).
OrderedJson FloatJson(float f);

/// "SceneObject", the component's type name, the asset's type name, or "object".
std::string TypeNameOf(Object& o);

/// What kind of JSON value a reference was given as, for messages.
std::string DescribeJson(const Json& j);

/// Closest candidate to `word` within a small edit distance, or empty.
std::string Suggest(const std::string& word, const std::vector<std::string>& candidates);

// --- Reading -------------------------------------------------------------------------------

/// Turns a reference written in a file ({"ref": id}, {"ref": id, "component": T},
/// {"template": path}) into its target. `targetType` is the type the slot accepts (its ids
/// are looked up among the assets when it is an asset type), null for an event's target.
/// Raises LoadFault (through Fault) on a dangling id.
using ResolveRefFn = std::function<Object*(const Json& spec, const char* targetType,
                                           const std::string& pointer, const std::string& field)>;

/// Reads the scene fields of one component (or record, or asset) from a JSON object.
/// Keys for fields that are absent keep the constructor's defaults; a key that names no scene
/// field is an error (reported by Finish).
class JsonFieldReader final : public FieldVisitor {
public:
    JsonFieldReader(const Json& node, std::string pointer, ResolveRefFn resolve);

    /// Keys of the top object that are not fields ("type", "enabled"): a field of that name
    /// reads as absent.
    void Reserve(const char* key);
    /// The component type whose fields are read (null for assets): it scopes the hints for
    /// fields that scene files once named otherwise.
    void SetOwner(const TypeInfo* type) { owner_ = type; }
    /// Set while visiting a field declared Required.
    void SetRequired(bool on) { required_ = on; }
    /// Reading over values already set (a template's, under an override): a required
    /// reference left out keeps what it has; only an explicit null unsets it.
    void SetOverlay(bool on) { overlay_ = on; }
    /// Raises LoadFault for keys of the top object that no field took.
    void Finish();
    /// The pointer of the top object's field `name`, or of the object when the file leaves
    /// the field out.
    std::string PointerOf(const char* name) const;

    void Value(const char* name, FieldKind k, bool& v) override;
    void Value(const char* name, FieldKind k, int& v) override;
    void Value(const char* name, FieldKind k, float& v) override;
    void Value(const char* name, FieldKind k, std::string& v) override;
    void Value(const char* name, FieldKind k, Vec2& v) override;
    void Value(const char* name, FieldKind k, Vec3& v) override;
    void Value(const char* name, FieldKind k, Quat& v) override;
    void Value(const char* name, FieldKind k, Rgba& v) override;
    void Enum(const char* name, FieldKind k, int& v, const EnumInfo& info) override;
    void Reference(const char* name, FieldKind k, RefBase& r) override;
    void Event(const char* name, FieldKind k, SceneEvent& e) override;
    bool BeginList(const char* name, FieldKind k, std::size_t& count) override;
    void EndList() override;
    bool BeginRecord(const char* name, FieldKind k) override;
    void EndRecord() override;
    bool Reads() const override { return true; }

private:
    struct Frame {
        const Json* node;
        std::string pointer;
        std::string field;
        std::size_t next = 0;
        std::vector<std::string> taken;
        std::vector<std::string> runtime;
        std::vector<std::string> known;
    };
    struct Slot {
        const Json* value = nullptr;
        std::string pointer;
        std::string field;
    };
    /// The JSON value for the next field or list element, or a null slot when absent.
    Slot Take(const char* name, FieldKind k);
    void CheckKeys(const Frame& f) const;
    Object* ResolveTarget(const Json& spec, const char* targetType, const std::string& pointer,
                          const std::string& field);

    std::vector<Frame> frames_;
    std::vector<std::string> reserved_;
    ResolveRefFn resolve_;
    const TypeInfo* owner_ = nullptr;
    bool required_ = false;
    bool overlay_ = false;
};

/// Reads every field of `type` on `c` from `reader`, in declared order (base types first),
/// telling the reader which fields are required.
void ReadComponentFields(const TypeInfo& type, Component& c, JsonFieldReader& reader);

/// The operation `method` that a call on `target` would run (CallByName's rules: on a
/// scene object, "SetActive" or the first component that has it). Sets `kind`; false when none.
bool FindCallable(Object& target, const std::string& method, ArgKind& kind);
/// Names of the operations callable on `target`, for messages.
std::vector<std::string> CallableNames(Object& target);

// --- Writing -------------------------------------------------------------------------------

/// How a writer spells a reference: a file writes {"ref": id}, a report the target's path.
using WriteRefFn = std::function<OrderedJson(Object* target)>;

/// Writes fields as JSON into an object: scene fields only for files, every field for reports.
class JsonFieldWriter final : public FieldVisitor {
public:
    JsonFieldWriter(OrderedJson& out, bool includeRuntime, WriteRefFn writeRef);

    void Value(const char* name, FieldKind k, bool& v) override;
    void Value(const char* name, FieldKind k, int& v) override;
    void Value(const char* name, FieldKind k, float& v) override;
    void Value(const char* name, FieldKind k, std::string& v) override;
    void Value(const char* name, FieldKind k, Vec2& v) override;
    void Value(const char* name, FieldKind k, Vec3& v) override;
    void Value(const char* name, FieldKind k, Quat& v) override;
    void Value(const char* name, FieldKind k, Rgba& v) override;
    void Enum(const char* name, FieldKind k, int& v, const EnumInfo& info) override;
    void Reference(const char* name, FieldKind k, RefBase& r) override;
    void Event(const char* name, FieldKind k, SceneEvent& e) override;
    bool BeginList(const char* name, FieldKind k, std::size_t& count) override;
    void EndList() override;
    bool BeginRecord(const char* name, FieldKind k) override;
    void EndRecord() override;
    bool Reads() const override { return false; }

private:
    bool Skip(FieldKind k) const { return k == FieldKind::Runtime && !includeRuntime_; }
    void Put(const char* name, OrderedJson v);
    OrderedJson* Open(const char* name, OrderedJson v);

    std::vector<OrderedJson*> frames_;
    bool includeRuntime_;
    WriteRefFn writeRef_;
};

OrderedJson Vec3Json(Vec3 v);
OrderedJson QuatJson(Quat q);

/// Collects every object that scene fields (and event bindings) of a component point at.
class RefCollector final : public FieldVisitor {
public:
    std::vector<Object*> targets;
    void Value(const char*, FieldKind, bool&) override {}
    void Value(const char*, FieldKind, int&) override {}
    void Value(const char*, FieldKind, float&) override {}
    void Value(const char*, FieldKind, std::string&) override {}
    void Value(const char*, FieldKind, Vec2&) override {}
    void Value(const char*, FieldKind, Vec3&) override {}
    void Value(const char*, FieldKind, Quat&) override {}
    void Value(const char*, FieldKind, Rgba&) override {}
    void Enum(const char*, FieldKind, int&, const EnumInfo&) override {}
    void Reference(const char*, FieldKind k, RefBase& r) override {
        if (k == FieldKind::Scene)
            if (Object* o = r.GetObject()) targets.push_back(o);
    }
    void Event(const char*, FieldKind k, SceneEvent& e) override {
        if (k != FieldKind::Scene) return;
        for (auto& b : e.bindings)
            if (Object* o = b.target.GetObject()) targets.push_back(o);
    }
    bool BeginList(const char*, FieldKind k, std::size_t&) override { return k == FieldKind::Scene; }
    void EndList() override {}
    bool BeginRecord(const char*, FieldKind k) override { return k == FieldKind::Scene; }
    void EndRecord() override {}
    bool Reads() const override { return false; }
};

} // namespace sc::scenefile
