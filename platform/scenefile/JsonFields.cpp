// Reading and writing reflected fields as JSON (see JsonFields.hpp).
#include "platform/scenefile/JsonFields.hpp"

#include "platform/core/NumberText.hpp"
#include "platform/scenefile/SceneFileText.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace sc::scenefile {

// Never returns. Callers use what they have just checked without an else branch, so this must go
// on throwing.
void Fault(std::string pointer, std::string field, std::string reason) {
    LoadFault f;
    f.pointer = std::move(pointer);
    f.field = std::move(field);
    f.reason = std::move(reason);
    throw f;
}

void CheckPosition(Vec3 p, const std::string& pointer, const std::string& field) {
    // The tests are written as "within the limit" so that NaN, which fails every comparison, falls
    // through to the fault together with infinity. A coordinate exactly at the limit passes.
    if (std::fabs(p.x) <= kMaxPosition && std::fabs(p.y) <= kMaxPosition && std::fabs(p.z) <= kMaxPosition)
        return;
    Fault(pointer, field,
          "a position lies within 10000000 of the origin on every axis (farther out a float is too coarse "
          "for physics and drawing), found " +
              DescribeVec(p));
}

std::string ShortNumber(float f) {
    return ShortestFloatText(f);
}

std::string DescribeVec(Vec3 v) {
    return "(" + ShortNumber(v.x) + ", " + ShortNumber(v.y) + ", " + ShortNumber(v.z) + ")";
}

// Escapes the key as a JSON Pointer token in a single pass, so no escape is escaped again: the key
// "a/b~c" becomes "a~1b~0c". An unescaped slash would read as one more level.
std::string PointerChild(const std::string& pointer, const std::string& key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string PointerChild(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

OrderedJson FloatJson(float f) {
    // JSON has no number for NaN or the infinities, so they are written as text.
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest form that reads back as this float, then as a double: 0.3f is written
    // "0.3", not the double expansion 0.30000001192092896.
    return std::strtod(ShortestFloatText(f).c_str(), nullptr);
}

// Names the object's actual type for messages: a component by its reflected type, anything else by
// its entry in the asset registry, with "object" as the last resort.
std::string TypeNameOf(Object& o) {
    if (dynamic_cast<SceneObject*>(&o)) return "SceneObject";
    if (auto* c = dynamic_cast<Component*>(&o)) return c->Type().name;
    if (auto* a = AssetRegistry::Instance().TypeOf(o)) return a->name;
    return "object";
}

std::string DescribeJson(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return j.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "the number " + j.dump();
    case Json::value_t::string: {
        std::string s = j.get<std::string>();
        if (s.size() > 40) s = s.substr(0, 40) + "...";
        return "the text \"" + s + "\"";
    }
    case Json::value_t::array:
        return "a list of " + std::to_string(j.size());
    case Json::value_t::object:
        return "an object";
    default:
        return "an unsupported value";
    }
}

namespace {
// Counts the insertions, deletions and replacements that turn a into b, ignoring case, and keeps
// one row of the usual table. After round i, row[j] is the distance from the first i letters of a
// to the first j of b. "Mas" against "mass" gives 1: M and m match, and one s is inserted.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    // Row zero: building j letters from nothing takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diag carries the previous row's value one column to the left, which the single row is
        // about to lose; it is saved here before row[0] is overwritten.
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            std::size_t cost = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                       std::tolower(static_cast<unsigned char>(b[j - 1]))
                                   ? 0
                                   : 1;
            // row[j] still holds the previous row (drop a letter of a), row[j - 1] already holds
            // this one (insert a letter of b), and diag + cost keeps or replaces a letter. The old
            // row[j], saved in up, is the next column's diag.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}
} // namespace

// Gives the nearest candidate, or an empty string when none is within two edits. The test is
// strict, so the earliest of equally near names wins. A name that differs in case alone has
// distance 0 and is suggested. Very short words match easily: "x" is one edit from "y".
std::string Suggest(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = 3; // further than two edits is not a typo
    for (auto& c : candidates) {
        std::size_t d = EditDistance(word, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// --- Reading -------------------------------------------------------------------------------

JsonFieldReader::JsonFieldReader(const Json& node, std::string pointer, ResolveRefFn resolve)
    : resolve_(std::move(resolve)) {
    // The outermost frame stands for the component entry itself. It keeps a pointer to node, not a
    // copy, so the JSON must outlive the reader.
    frames_.push_back({&node, std::move(pointer), {}, 0, {}, {}, {}});
}

// Marking the key as taken keeps CheckKeys from reporting it, and listing it in reserved_ hides it
// from a field of the same name. Call this before the fields are visited, because Take looks at
// reserved_ as it goes.
void JsonFieldReader::Reserve(const char* key) {
    frames_.front().taken.emplace_back(key);
    reserved_.emplace_back(key);
}

std::string JsonFieldReader::PointerOf(const char* name) const {
    // Looks in the outermost frame, so it answers for a component's own fields and not for those
    // inside a record. A field that is absent or hidden by a reserved key gets the entry's own
    // pointer, since it has no place in the file.
    const Frame& top = frames_.front();
    bool hidden = std::find(reserved_.begin(), reserved_.end(), name) != reserved_.end();
    return !hidden && top.node->contains(name) ? PointerChild(top.pointer, name) : top.pointer;
}

// Call this after the last field has been visited: a key counts as unknown until Take has claimed
// it. Records are checked in EndRecord, but the outermost frame has no closing call of its own.
void JsonFieldReader::Finish() {
    CheckKeys(frames_.front());
}

// Finds the JSON for the next field and works out how messages name it. A null value in the result
// means there is nothing to read, and the readers then leave their variable as it was. A null name
// asks for the next element of the current list.
JsonFieldReader::Slot JsonFieldReader::Take(const char* name, FieldKind k) {
    Frame& f = frames_.back();
    Slot s;
    if (name) {
        // Nested names are joined with dots: the field "max" in the record "limits" is reported as
        // "limits.max".
        s.field = f.field.empty() ? std::string(name) : f.field + "." + name;
        s.pointer = PointerChild(f.pointer, name);
        // Run-time state is never read from a file. The name is still noted, so that CheckKeys can
        // explain a key for it instead of calling it unknown.
        if (k == FieldKind::Runtime) {
            f.runtime.emplace_back(name);
            return s;
        }
        // Noted before the lookup, so that absent fields are also on offer as suggestions for a
        // misspelled key.
        f.known.emplace_back(name);
        auto it = f.node->find(name);
        // A key of the component entry itself ("type") is not the field of that name.
        bool hidden =
            frames_.size() == 1 && std::find(reserved_.begin(), reserved_.end(), name) != reserved_.end();
        if (it == f.node->end() || hidden) {
            s.pointer = f.pointer; // absent: point at the object that lacks it
            return s;
        }
        f.taken.emplace_back(name);
        s.value = &*it;
        return s;
    }
    // List elements go by position, so they must be visited in order, once each. The third element
    // of "points" is reported as "points[2]" with a pointer ending in "/points/2". Past the end,
    // value stays null.
    std::size_t index = f.next++;
    s.field = f.field + "[" + std::to_string(index) + "]";
    s.pointer = PointerChild(f.pointer, index);
    if (index < f.node->size()) s.value = &(*f.node)[index];
    return s;
}

// Throws for the first key that no field claimed. It is meaningful only after the frame's fields
// have all been visited, since Take fills the three lists it compares against.
void JsonFieldReader::CheckKeys(const Frame& f) const {
    for (auto& [key, value] : f.node->items()) {
        if (std::find(f.taken.begin(), f.taken.end(), key) != f.taken.end()) continue;
        std::string field = f.field.empty() ? key : f.field + "." + key;
        std::string pointer = PointerChild(f.pointer, key);
        if (std::find(f.runtime.begin(), f.runtime.end(), key) != f.runtime.end())
            Fault(pointer, field,
                  Quoted(key) + " is run-time state, not scene data; it cannot be set in a file");
        std::string reason = "unknown field " + Quoted(key);
        // A known renaming is a surer answer than similar spelling, so Suggest is asked only when
        // there is no such hint.
        if (std::string renamed = RenamedFieldHint(owner_, field); !renamed.empty()) {
            reason += renamed;
        } else {
            std::string near = Suggest(key, f.known);
            if (!near.empty()) reason += " (did you mean " + Quoted(near) + "?)";
        }
        Fault(pointer, field, reason);
    }
}

namespace {
void Expect(bool ok, const std::string& pointer, const std::string& field, const char* what, const Json& j) {
    if (!ok) Fault(pointer, field, std::string("expected ") + what + ", found " + DescribeJson(j));
}

float ToFloat(const Json& j, const std::string& pointer, const std::string& field) {
    Expect(j.is_number(), pointer, field, "a number", j);
    double d = j.get<double>();
    // Checked while still a double, because converting a value beyond float's range is undefined.
    // 1e39 is refused, as a float ends near 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        Fault(pointer, field, "the number " + j.dump() + " is out of range for a float");
    return static_cast<float>(d);
}

int ToInt(const Json& j, const std::string& pointer, const std::string& field) {
    // The test goes by how the number is written: 3 passes, while 3.0 is stored as a
    // floating-point number and is refused.
    Expect(j.is_number_integer(), pointer, field, "a whole number", j);
    // Unsigned values are compared as unsigned. Read as a signed 64-bit number,
    // 18446744073709551615 would turn into -1 and pass the range test.
    bool inRange = j.is_number_unsigned()
                       ? j.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                       : (j.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                          j.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
    if (!inRange) Fault(pointer, field, "the number " + j.dump() + " is out of range for a 32-bit integer");
    return static_cast<int>(j.get<std::int64_t>());
}

/// Reads a list of `n` numbers (or `alt` when not 0) into `out`.
void ToFloats(const Json& j, const std::string& pointer, const std::string& field, std::size_t n,
              std::size_t alt, const char* what, float* out) {
    // This size check is what keeps the loop within out, which must have room for the longer of n
    // and alt. A list of the shorter length leaves the rest of out as the caller set it.
    bool shape = j.is_array() && (j.size() == n || (alt != 0 && j.size() == alt));
    Expect(shape, pointer, field, what, j);
    for (std::size_t i = 0; i < j.size(); ++i)
        out[i] = ToFloat(j[i], PointerChild(pointer, i), field + "[" + std::to_string(i) + "]");
}

} // namespace

// As in the other overloads, a field that is absent from the file keeps the value v already has; a
// value of the wrong kind is a fault and is not converted.
void JsonFieldReader::Value(const char* name, FieldKind k, bool& v) {
    Slot s = Take(name, k);
    if (!s.value) return;
    Expect(s.value->is_boolean(), s.pointer, s.field, "true or false", *s.value);
    v = s.value->get<bool>();
}

void JsonFieldReader::Value(const char* name, FieldKind k, int& v) {
    Slot s = Take(name, k);
    if (s.value) v = ToInt(*s.value, s.pointer, s.field);
}

void JsonFieldReader::Value(const char* name, FieldKind k, float& v) {
    Slot s = Take(name, k);
    if (s.value) v = ToFloat(*s.value, s.pointer, s.field);
}

void JsonFieldReader::Value(const char* name, FieldKind k, std::string& v) {
    Slot s = Take(name, k);
    if (!s.value) return;
    Expect(s.value->is_string(), s.pointer, s.field, "a text in quotes", *s.value);
    v = s.value->get<std::string>();
}

void JsonFieldReader::Value(const char* name, FieldKind k, Vec2& v) {
    Slot s = Take(name, k);
    if (!s.value) return;
    float f[2];
    ToFloats(*s.value, s.pointer, s.field, 2, 0, "[x, y]", f);
    v = {f[0], f[1]};
}

void JsonFieldReader::Value(const char* name, FieldKind k, Vec3& v) {
    Slot s = Take(name, k);
    if (!s.value) return;
    float f[3];
    ToFloats(*s.value, s.pointer, s.field, 3, 0, "[x, y, z]", f);
    v = {f[0], f[1], f[2]};
}

void JsonFieldReader::Value(const char* name, FieldKind k, Quat& v) {
    Slot s = Take(name, k);
    if (!s.value) return;
    float f[4];
    ToFloats(*s.value, s.pointer, s.field, 4, 0, "a rotation [x, y, z, w]", f);
    v = {f[0], f[1], f[2], f[3]};
    // A rotation is a unit quaternion. One a little off (typed to four places) is taken as
    // the rotation it is closest to; one far off is another kind of value typed in its place.
    const double length =
        std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z + double(v.w) * v.w);
    // Zero gets its own message, which can show how "no rotation" is written. The squares were
    // summed in double, where the square of 1e30 still fits; in float it would overflow to
    // infinity.
    if (length == 0)
        Fault(s.pointer, s.field,
              "a rotation [x, y, z, w] cannot be all zeros (no rotation is [0, 0, 0, 1])");
    if (std::fabs(length - 1) > kRotationTolerance)
        Fault(s.pointer, s.field,
              "a rotation [x, y, z, w] is a quaternion of length 1, found one of length " +
                  ShortNumber(static_cast<float>(length)) +
                  " (angles in degrees are written \"euler\": [x, y, z])");
}

void JsonFieldReader::Value(const char* name, FieldKind k, Rgba& v) {
    Slot s = Take(name, k);
    if (!s.value) return;
    // Alpha starts at 1 because a list of three numbers is accepted too: [1, 0, 0] becomes (1, 0,
    // 0, 1).
    float f[4] = {0, 0, 0, 1};
    ToFloats(*s.value, s.pointer, s.field, 4, 3, "a colour [r, g, b, a]", f);
    v = {f[0], f[1], f[2], f[3]};
}

void JsonFieldReader::Enum(const char* name, FieldKind k, int& v, const EnumInfo& info) {
    Slot s = Take(name, k);
    if (!s.value) return;
    std::vector<std::string> names;
    for (auto& [n, value] : info.values)
        names.push_back(n);
    Expect(s.value->is_string(), s.pointer, s.field, ("one of the names " + JoinNames(names)).c_str(),
           *s.value);
    const std::string& given = s.value->get_ref<const std::string&>();
    // A hint about a renamed value takes the place of the list of names; without one, the message
    // lists all the choices.
    if (!info.ValueOf(given, v)) {
        std::string renamed = RenamedValueHint(given, names);
        Fault(s.pointer, s.field,
              "unknown value " + Quoted(given) +
                  (renamed.empty() ? " (one of: " + JoinNames(names) + ")" : renamed));
    }
}

Object* JsonFieldReader::ResolveTarget(const Json& spec, const char* targetType, const std::string& pointer,
                                       const std::string& field) {
    return resolve_(spec, targetType, pointer, field);
}

void JsonFieldReader::Reference(const char* name, FieldKind k, RefBase& r) {
    Slot s = Take(name, k);
    // Take gives no value for run-time fields, so without this return a required one would be
    // reported below as not set.
    if (k == FieldKind::Runtime) return;
    if (!s.value || s.value->is_null()) {
        // An explicit null never satisfies a required reference. An absent one is a fault too,
        // except in an overlay, which may leave out what it does not change.
        if (required_ && (s.value || !overlay_))
            Fault(s.pointer, s.field,
                  "required reference to a " + std::string(r.TargetTypeName()) + " is not set");
        // An optional reference is cleared by an explicit null, while an absent key keeps what it
        // held.
        if (s.value) r.Reset();
        return;
    }
    Object* target = ResolveTarget(*s.value, r.TargetTypeName(), s.pointer, s.field);
    // Assign decides whether the target fits the reference's type; the branches below only choose
    // the wording. An object is told what it lacks, anything else what it is.
    if (!r.Assign(target)) {
        std::string what = target->DisplayName();
        if (dynamic_cast<SceneObject*>(target))
            Fault(s.pointer, s.field, "object " + Quoted(what) + " has no " + r.TargetTypeName());
        Fault(s.pointer, s.field,
              Quoted(what) + " is a " + TypeNameOf(*target) + ", not a " + r.TargetTypeName());
    }
    // Assign can succeed and leave the reference holding something other than target. That will
    // not do when the file names a component, which must be the very one held. contains is simply
    // false when the value is not a JSON object.
    if (s.value->contains("component") && r.GetObject() != target)
        Fault(s.pointer, s.field,
              "component " + TypeNameOf(*target) + " does not fit a reference to a " + r.TargetTypeName());
}

void JsonFieldReader::Event(const char* name, FieldKind k, SceneEvent& e) {
    Slot s = Take(name, k);
    if (!s.value) return;
    // null empties the event, whereas an absent key keeps its bindings.
    if (s.value->is_null()) {
        e.bindings.clear();
        return;
    }
    Expect(s.value->is_array(), s.pointer, s.field, "a list of bindings [{\"target\": ..., \"method\": ...}]",
           *s.value);
    // The bindings are gathered here and replace the event's own at the end, so a fault in a later
    // one leaves the event untouched.
    std::vector<EventBinding> out;
    for (std::size_t i = 0; i < s.value->size(); ++i) {
        const Json& b = (*s.value)[i];
        std::string ptr = PointerChild(s.pointer, i);
        std::string field = s.field + "[" + std::to_string(i) + "]";
        Expect(b.is_object(), ptr, field, "a binding {\"target\": ..., \"method\": ..., \"arg\": ...}", b);
        for (auto& [key, value] : b.items())
            if (key != "target" && key != "method" && key != "arg")
                Fault(PointerChild(ptr, key), field + "." + key,
                      "unknown key " + Quoted(key) + " in a binding (keys: target, method, arg)");
        auto target = b.find("target");
        if (target == b.end() || target->is_null()) Fault(ptr, field, "a binding needs a \"target\"");
        // No target type is asked for, because a binding may point at any kind of object;
        // FindCallable below decides whether the method exists there.
        Object* t = ResolveTarget(*target, nullptr, PointerChild(ptr, "target"), field + ".target");
        auto method = b.find("method");
        if (method == b.end()) Fault(ptr, field, "a binding needs a \"method\"");
        Expect(method->is_string(), PointerChild(ptr, "method"), field + ".method", "an operation name",
               *method);
        std::string m = method->get<std::string>();
        ArgKind kind = ArgKind::None;
        // Besides finding the method, this sets kind, which decides in the switch below what "arg"
        // must be.
        if (!FindCallable(*t, m, kind)) {
            auto names = CallableNames(*t);
            std::string reason = "unknown method " + Quoted(m) + " on " + Quoted(t->DisplayName());
            std::string near = Suggest(m, names);
            if (!near.empty())
                reason += " (did you mean " + Quoted(near) + "?)";
            else if (!names.empty())
                reason += " (it has: " + JoinNames(names) + ")";
            Fault(PointerChild(ptr, "method"), field + ".method", reason);
        }
        EventBinding binding;
        binding.target = t;
        binding.method = m;
        auto arg = b.find("arg");
        std::string argPtr = PointerChild(ptr, "arg");
        std::string argField = field + ".arg";
        // A null "arg" counts as none: it is accepted for a method without an argument and refused
        // for one that needs it.
        bool given = arg != b.end() && !arg->is_null();
        switch (kind) {
        case ArgKind::None:
            if (given) Fault(argPtr, argField, Quoted(m) + " takes no argument");
            break;
        case ArgKind::Bool:
            if (!given) Fault(ptr, field, Quoted(m) + " needs an \"arg\": true or false");
            Expect(arg->is_boolean(), argPtr, argField, "true or false", *arg);
            binding.arg = arg->get<bool>();
            break;
        case ArgKind::Int:
            if (!given) Fault(ptr, field, Quoted(m) + " needs an \"arg\": a whole number");
            binding.arg = ToInt(*arg, argPtr, argField);
            break;
        case ArgKind::Float:
            if (!given) Fault(ptr, field, Quoted(m) + " needs an \"arg\": a number");
            binding.arg = ToFloat(*arg, argPtr, argField);
            break;
        case ArgKind::String:
            if (!given) Fault(ptr, field, Quoted(m) + " needs an \"arg\": a text");
            Expect(arg->is_string(), argPtr, argField, "a text in quotes", *arg);
            binding.arg = arg->get<std::string>();
            break;
        }
        out.push_back(std::move(binding));
    }
    e.bindings = std::move(out);
}

// On true, a frame for the list is open: the caller visits count elements with a null name and
// then calls EndList. On false nothing was opened, so EndList must not be called or it would drop
// the parent's frame.
bool JsonFieldReader::BeginList(const char* name, FieldKind k, std::size_t& count) {
    Slot s = Take(name, k);
    if (!s.value) return false;
    Expect(s.value->is_array(), s.pointer, s.field, "a list [...]", *s.value);
    count = s.value->size();
    frames_.push_back({s.value, s.pointer, s.field, 0, {}, {}, {}});
    return true;
}

// A list has no keys to check, so its frame is just dropped.
void JsonFieldReader::EndList() {
    frames_.pop_back();
}

// Pairs with EndRecord in the same way as the list calls, again only after true. For a record
// within a list, name is null and its fields are reported as, say, "waves[1].count".
bool JsonFieldReader::BeginRecord(const char* name, FieldKind k) {
    Slot s = Take(name, k);
    if (!s.value) return false;
    Expect(s.value->is_object(), s.pointer, s.field, "an object {...} with the record's fields", *s.value);
    frames_.push_back({s.value, s.pointer, s.field, 0, {}, {}, {}});
    return true;
}

void JsonFieldReader::EndRecord() {
    // Must come before the pop, since the names the record claimed are kept in its frame.
    CheckKeys(frames_.back());
    frames_.pop_back();
}

// Fills c from the base type's fields down to its own, then runs the rules on the filled
// component, so defaults the file left alone are judged as well. Unclaimed keys are not reported
// here; that is left to the reader's Finish.
void ReadComponentFields(const TypeInfo& type, Component& c, JsonFieldReader& reader) {
    reader.SetOwner(&type);
    std::vector<const TypeInfo*> chain;
    // Collected from the type up to its root, then walked backwards in both loops below.
    for (const TypeInfo* t = &type; t; t = t->base)
        chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) {
            // Set anew before each visit, so it also holds for references inside that field's
            // lists and records and does not carry over to the next field.
            reader.SetRequired(f.required);
            f.visit(c, reader);
        }
    reader.SetRequired(false);
    // Rules last: one may depend on a field declared after its own (a mass on kinematic).
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields)
            if (f.rule)
                if (const char* why = f.rule(c)) Fault(reader.PointerOf(f.name.c_str()), f.name, why);
}

// Looks up a method by name and gives the kind of argument it takes; kind is left alone when
// nothing is found. On an object, the first live component that has the method decides. Anything
// that is neither a component nor an object has no callable methods.
bool FindCallable(Object& target, const std::string& method, ArgKind& kind) {
    if (auto* c = dynamic_cast<Component*>(&target)) {
        if (const MethodInfo* m = c->Type().FindMethod(method)) {
            kind = m->arg;
            return true;
        }
        return false;
    }
    if (auto* g = dynamic_cast<SceneObject*>(&target)) {
        // Tested before the components, so a component's own method called SetActive is not
        // reached through its object.
        if (method == "SetActive") {
            kind = ArgKind::Bool;
            return true;
        }
        for (auto& c : g->components())
            if (!c->IsDestroyed())
                if (const MethodInfo* m = c->Type().FindMethod(method)) {
                    kind = m->arg;
                    return true;
                }
    }
    return false;
}

// Lists the names for messages, a type's own methods before its base's, and each name once even
// when several components share it.
std::vector<std::string> CallableNames(Object& target) {
    std::vector<std::string> names;
    auto addType = [&](const TypeInfo& type) {
        for (const TypeInfo* t = &type; t; t = t->base)
            for (auto& m : t->methods)
                if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    };
    if (auto* c = dynamic_cast<Component*>(&target)) addType(c->Type());
    if (auto* g = dynamic_cast<SceneObject*>(&target)) {
        names.push_back("SetActive");
        for (auto& c : g->components())
            if (!c->IsDestroyed()) addType(c->Type());
    }
    return names;
}

// --- Writing -------------------------------------------------------------------------------

JsonFieldWriter::JsonFieldWriter(OrderedJson& out, bool includeRuntime, WriteRefFn writeRef)
    : includeRuntime_(includeRuntime), writeRef_(std::move(writeRef)) {
    // Named fields go straight into out, which must therefore be an object and must outlive the
    // writer.
    frames_.push_back(&out);
}

// Stores v in the innermost open container, appending to a list or setting a key, and returns
// where it now lives. Further additions to the same container may move it, so the pointer is good
// until then; frames_ respects this, as a parent grows again only after its child is popped.
OrderedJson* JsonFieldWriter::Open(const char* name, OrderedJson v) {
    OrderedJson& top = *frames_.back();
    if (top.is_array()) {
        top.push_back(std::move(v));
        return &top.back();
    }
    OrderedJson& slot = top[name ? name : "?"];
    slot = std::move(v);
    return &slot;
}

void JsonFieldWriter::Put(const char* name, OrderedJson v) {
    Open(name, std::move(v));
}

OrderedJson Vec3Json(Vec3 v) {
    return OrderedJson::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}

// w comes last, in the order the reader expects.
OrderedJson QuatJson(Quat q) {
    return OrderedJson::array({FloatJson(q.x), FloatJson(q.y), FloatJson(q.z), FloatJson(q.w)});
}

// The writer's overloads leave v unchanged. A skipped field leaves no key at all, not a null.
void JsonFieldWriter::Value(const char* name, FieldKind k, bool& v) {
    if (!Skip(k)) Put(name, v);
}
void JsonFieldWriter::Value(const char* name, FieldKind k, int& v) {
    if (!Skip(k)) Put(name, v);
}
void JsonFieldWriter::Value(const char* name, FieldKind k, float& v) {
    if (!Skip(k)) Put(name, FloatJson(v));
}
void JsonFieldWriter::Value(const char* name, FieldKind k, std::string& v) {
    if (!Skip(k)) Put(name, v);
}
void JsonFieldWriter::Value(const char* name, FieldKind k, Vec2& v) {
    if (!Skip(k)) Put(name, OrderedJson::array({FloatJson(v.x), FloatJson(v.y)}));
}
void JsonFieldWriter::Value(const char* name, FieldKind k, Vec3& v) {
    if (!Skip(k)) Put(name, Vec3Json(v));
}
void JsonFieldWriter::Value(const char* name, FieldKind k, Quat& v) {
    if (!Skip(k)) Put(name, QuatJson(v));
}
void JsonFieldWriter::Value(const char* name, FieldKind k, Rgba& v) {
    if (!Skip(k))
        Put(name, OrderedJson::array({FloatJson(v.r), FloatJson(v.g), FloatJson(v.b), FloatJson(v.a)}));
}

void JsonFieldWriter::Enum(const char* name, FieldKind k, int& v, const EnumInfo& info) {
    if (Skip(k)) return;
    if (const char* n = info.NameOf(v))
        Put(name, n);
    else
        Put(name, v); // a value outside the enumeration: keep the number rather than lose it
}

void JsonFieldWriter::Reference(const char* name, FieldKind k, RefBase& r) {
    // An unset reference is passed on as well; writeRef_ decides how it appears in the file.
    if (!Skip(k)) Put(name, writeRef_(r.GetObject()));
}

void JsonFieldWriter::Event(const char* name, FieldKind k, SceneEvent& e) {
    if (Skip(k)) return;
    OrderedJson list = OrderedJson::array();
    for (auto& b : e.bindings) {
        OrderedJson j = OrderedJson::object();
        j["target"] = writeRef_(b.target.GetObject());
        j["method"] = b.method;
        // An argument of monostate gets no "arg" key, matching the reader, which refuses one on a
        // method without an argument. Floats go through FloatJson to keep their short form.
        std::visit(
            [&](auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, float>)
                    j["arg"] = FloatJson(a);
                else if constexpr (!std::is_same_v<A, std::monostate>)
                    j["arg"] = a;
            },
            b.arg);
        list.push_back(std::move(j));
    }
    Put(name, std::move(list));
}

// The count is not touched, so the caller's own number of elements stands. As with the reader,
// EndList belongs only to a call that returned true.
bool JsonFieldWriter::BeginList(const char* name, FieldKind k, std::size_t&) {
    if (Skip(k)) return false;
    // The empty array is stored first and then filled in place, so a list without elements is
    // still written, as [].
    frames_.push_back(Open(name, OrderedJson::array()));
    return true;
}

void JsonFieldWriter::EndList() {
    frames_.pop_back();
}

bool JsonFieldWriter::BeginRecord(const char* name, FieldKind k) {
    if (Skip(k)) return false;
    // Until EndRecord, fields are written into this new object instead of its parent.
    frames_.push_back(Open(name, OrderedJson::object()));
    return true;
}

void JsonFieldWriter::EndRecord() {
    frames_.pop_back();
}

} // namespace sc::scenefile
