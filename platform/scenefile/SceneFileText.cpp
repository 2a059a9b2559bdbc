// Reading scene-file text and the messages for what is wrong in it (see SceneFileText.hpp).
#include "platform/scenefile/SceneFileText.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/scenefile/JsonLocate.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace sc {

namespace fs = std::filesystem;

namespace {
std::string FormatError(const SceneFileError::Where& w, const std::string& reason, const std::string& note) {
    // Names come from the file: kept to one line and a readable length.
    std::string out = ShownText(w.file, 200);
    if (w.line > 0) out += ":" + std::to_string(w.line);
    out += ": ";
    std::string ctx;
    auto add = [&](const std::string& part) { ctx += (ctx.empty() ? "" : ", ") + part; };
    if (!w.object.empty()) {
        add("object '" + ShownText(w.object, 200) + "'");
        if (!w.component.empty()) add("component " + ShownText(w.component, 80));
    } else if (!w.component.empty()) {
        add(ShownText(w.component, 80)); // an asset: "material 'yellow'"
    }
    if (!w.field.empty()) add("field '" + ShownText(w.field, 120) + "'");
    if (!ctx.empty()) out += ctx + ": ";
    out += reason;
    if (!note.empty()) out += " (" + note + ")";
    return out;
}
} // namespace

// The base class is initialised before the members, so FormatError reads the three arguments while
// they are whole and only then are they moved.
SceneFileError::SceneFileError(Where where, std::string reason, std::string note)
    : std::runtime_error(FormatError(where, reason, note)), where_(std::move(where)),
      reason_(std::move(reason)), note_(std::move(note)) {}

namespace scenefile {

namespace {

// Words that scene files once used for component types, fields and enumeration values. An old
// word is refused like any unknown one, with the new word as the hint.

constexpr std::pair<std::string_view, std::string_view> kRenamedTypes[] = {
    {"ParticleSystem", "ParticleEffect"},
    {"RectTransform", "UiRect"},
    {"Rigidbody", "Body"},
    {"Rigidbody2D", "Body2D"},
    {"Text", "Label"},
};

/// A field's old name, by the component type that has the field now (or a base of it): the same
/// old word meant different fields on different types, and some old words are fields of other
/// types still. `was` is the field's path inside the component ("material.bounciness").
struct RenamedField {
    std::string_view owner, was, now;
};
constexpr RenamedField kRenamedFields[] = {
    {"Body", "drag", "linearDamping"},
    {"Body", "angularDrag", "angularDamping"},
    {"Body", "useGravity", "gravityOn"},
    {"Body", "isKinematic", "kinematic"},
    {"Body2D", "drag", "linearDamping"},
    {"Body2D", "angularDrag", "angularDamping"},
    {"Body2D", "freezeRotation", "fixedRotation"},
    {"Collider", "isTrigger", "trigger"},
    {"Collider", "material.bounciness", "restitution"},
    {"Collider2D", "isTrigger", "trigger"},
    {"Collider2D", "bounciness", "restitution"},
    {"Camera", "nearClipPlane", "near"},
    {"Camera", "farClipPlane", "far"},
    {"Camera", "orthographicSize", "halfHeight"},
    {"LineRenderer", "positions", "points"},
    {"LineRenderer", "useWorldSpace", "worldSpace"},
    {"ParticleEffect", "startLifetime", "lifetime"},
    {"ParticleEffect", "startSpeed", "speed"},
    {"ParticleEffect", "startSize", "size"},
    {"ParticleEffect", "gravityModifier", "gravityFactor"},
    {"Canvas", "renderMode", "placement"},
    {"Canvas", "referenceResolution", "designSize"},
    {"Canvas", "widthOrHeightWeight", "heightWeight"},
    {"Canvas", "sortingOrder", "drawOrder"},
    {"Image", "type", "mode"},
    {"Image", "fillMethod", "fillDirection"},
};

/// An enumeration value's old name; the hint is given where the new one is a value of the
/// field's enumeration.
constexpr std::pair<std::string_view, std::string_view> kRenamedValues[] = {
    {"FreezePositionX", "LockMoveX"},
    {"FreezePositionY", "LockMoveY"},
    {"FreezePositionZ", "LockMoveZ"},
    {"FreezeRotationX", "LockTurnX"},
    {"FreezeRotationY", "LockTurnY"},
    {"FreezeRotationZ", "LockTurnZ"},
    {"FreezePosition", "LockMove"},
    {"FreezeRotation", "LockTurn"},
    {"FreezeAll", "LockAll"},
    {"ScreenSpaceOverlay", "Screen"},
    {"WorldSpace", "World"},
    {"Simple", "Plain"},
    {"Filled", "Fill"},
    {"Horizontal", "Across"},
    {"Vertical", "Up"},
    {"Radial360", "Around"},
    {"UpperLeft", "TopLeft"},
    {"UpperCenter", "Top"},
    {"UpperRight", "TopRight"},
    {"MiddleLeft", "Left"},
    {"MiddleCenter", "Center"},
    {"MiddleRight", "Right"},
    {"LowerLeft", "BottomLeft"},
    {"LowerCenter", "Bottom"},
    {"LowerRight", "BottomRight"},
};

std::string NowCalled(std::string_view now) {
    return " (it is now called '" + std::string(now) + "')";
}

} // namespace

std::string RenamedFieldHint(const TypeInfo* owner, const std::string& field) {
    for (const TypeInfo* t = owner; t; t = t->base)
        for (const RenamedField& r : kRenamedFields)
            if (t->name == r.owner && field == r.was) return NowCalled(r.now);
    return {};
}

std::string RenamedValueHint(const std::string& value, const std::vector<std::string>& names) {
    for (auto [was, now] : kRenamedValues)
        if (value == was && std::find(names.begin(), names.end(), now) != names.end()) return NowCalled(now);
    return {};
}

std::string UnknownTypeReason(const std::string& typeName) {
    std::string reason = "unknown component type '" + typeName + "'";
    for (auto [was, now] : kRenamedTypes)
        if (typeName == was) return reason + NowCalled(now);
    std::vector<std::string> names;
    for (auto* t : TypeRegistry::Instance().All())
        names.push_back(t->name);
    std::string near = Suggest(typeName, names);
    if (!near.empty()) reason += " (did you mean '" + near + "'?)";
    return reason;
}

std::string ReadText(const fs::path& p) {
    std::string text;
    ReadOptions options;
    options.maxBytes = kMaxSceneFileBytes;
    if (FileRead r = ReadFileText(p, text, options); !r)
        throw SceneFileError({p.generic_string()}, r.failure == ReadFailure::TooLarge
                                                       ? r.why + ", more than a scene file may hold"
                                                       : r.why);
    return text;
}

ParsedFile Parse(std::string text, std::string shown) {
    // The text is moved into the result first, so the parser has to read f.text; `text` is no
    // longer usable. It stays beside the parsed value because ToError needs it to find lines.
    ParsedFile f{std::move(shown), std::move(text), {}};
    // Strictly: a key given twice, nesting past the limit or a number past a double is as
    // much an error as a syntax error, with its line.
    JsonReadError error;
    if (!ReadJson(f.text, f.root, error)) throw SceneFileError({f.path, error.line}, error.reason);
    return f;
}

// A LoadFault knows its place only as a JSON pointer. The line is looked up in the kept text, so
// `file` must be the one the pointer was made from.
SceneFileError ToError(const ParsedFile& file, const LoadFault& f) {
    SceneFileError::Where w;
    w.file = file.path;
    w.line = LineOfPointer(file.text, f.pointer);
    w.object = f.object;
    w.component = f.component;
    w.field = f.field;
    return SceneFileError(w, f.reason, f.note);
}

void CheckKeys(const Json& j, const std::string& pointer, std::initializer_list<const char*> allowed,
               const char* what) {
    std::vector<std::string> names(allowed.begin(), allowed.end());
    for (auto& [key, value] : j.items()) {
        if (std::find(names.begin(), names.end(), key) != names.end()) continue;
        std::string reason = "unknown key '" + key + "' in " + what;
        std::string near = Suggest(key, names);
        if (!near.empty()) reason += " (did you mean '" + near + "'?)";
        // The pointer is extended to the key itself, so the message names the key's line and not
        // that of the enclosing object.
        Fault(PointerChild(pointer, key), "", reason);
    }
}

// The result refers into `j`: keep that value alive and unchanged while the string is in use.
const std::string& RequireString(const Json& j, const std::string& pointer, const char* what) {
    if (!j.is_string()) Fault(pointer, "", std::string("expected ") + what + ", found " + DescribeJson(j));
    return j.get_ref<const std::string&>();
}

// For {"type": "Light", "range": 3} the node is the entry itself, with "type" still among its
// keys, which inlineFields tells the caller. For {"type": "Light", "fields": {"range": 3}} it is
// the inner object and the pointer ends in "fields". Either way the node points into `entry`,
// which must outlive the result.
ComponentFields FieldsOf(const Json& entry, const std::string& pointer) {
    ComponentFields out{&entry, pointer, true};
    if (auto f = entry.find("fields"); f != entry.end()) {
        out.pointer = PointerChild(pointer, "fields");
        if (!f->is_object())
            Fault(out.pointer, "", "expected {\"field\": value, ...}, found " + DescribeJson(*f));
        for (auto& [key, value] : entry.items())
            if (key != "type" && key != "enabled" && key != "fields")
                Fault(PointerChild(pointer, key), "",
                      "'" + key +
                          "' sits beside \"fields\"; give the fields either inline or under \"fields\"");
        // The address of the JSON value, not of the iterator, which ends with this block.
        out.node = &*f;
        out.inlineFields = false;
    }
    return out;
}

} // namespace scenefile
} // namespace sc
