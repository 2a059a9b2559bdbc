// The layout of saved scene files (see JsonLayout.hpp).
#include "platform/scenefile/JsonLayout.hpp"

#include "platform/core/JsonRead.hpp"
#include "platform/core/Math.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace sc::scenefile {

namespace {

/// Builds an ordered document from the parser's events, numbers with a fraction or an
/// exponent as binary values that hold their text.
class SpelledBuilder {
public:
    explicit SpelledBuilder(OrderedJson& root) : root_(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(OrderedJson::number_integer_t v) { return Put(v); }
    bool number_unsigned(OrderedJson::number_unsigned_t v) { return Put(v); }
    bool number_float(OrderedJson::number_float_t, const OrderedJson::string_t& text) {
        return Put(OrderedJson::binary(std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    bool string(OrderedJson::string_t& v) { return Put(std::move(v)); }
    bool binary(OrderedJson::binary_t&) { return Put(nullptr); }
    bool start_object(std::size_t) { return Open(OrderedJson::object()); }
    bool key(OrderedJson::string_t& k) {
        slot_ = &(*stack_.back())[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(OrderedJson::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    OrderedJson* Place(OrderedJson&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        OrderedJson& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool Put(OrderedJson&& v) {
        Place(std::move(v));
        return true;
    }
    bool Open(OrderedJson&& empty) {
        if (stack_.size() >= kMaxJsonDepth) return false;
        stack_.push_back(Place(std::move(empty)));
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    OrderedJson& root_;
    std::vector<OrderedJson*> stack_;
    OrderedJson* slot_ = nullptr;
};

bool IsNumber(const OrderedJson& j) {
    return j.is_number() || j.is_binary();
}

/// The float a number of the file reads as (the loader reads every fraction into a float).
bool FloatOf(const OrderedJson& j, float& out) {
    if (j.is_binary()) {
        const std::string text(j.get_binary().begin(), j.get_binary().end());
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) return false;
        out = static_cast<float>(d);
        return true;
    }
    if (j.is_number_unsigned()) {
        out = static_cast<float>(j.get<std::uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        out = static_cast<float>(j.get<std::int64_t>());
        return true;
    }
    if (j.is_number_float()) {
        out = static_cast<float>(j.get<double>());
        return true;
    }
    return false;
}

/// Bit for bit, so that 0 never stands for -0.
bool SameFloat(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

bool Floats(const OrderedJson& j, std::size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!FloatOf(j[i], out[i])) return false;
    return true;
}

/// A transform written with "rotation" where the file gave "euler" angles that still make
/// exactly that rotation: the angles are what the designer reads and writes.
void KeepEuler(OrderedJson& now, const OrderedJson& was) {
    auto rotation = now.find("rotation");
    auto euler = was.find("euler");
    if (rotation == now.end() || euler == was.end() || was.contains("rotation") || now.contains("euler"))
        return;
    float q[4], e[3];
    if (!Floats(*rotation, 4, q) || !Floats(*euler, 3, e)) return;
    // As loading makes it: the rotation of the angles, made exactly of length 1.
    const Quat made = Quat::FromEuler(Vec3{e[0], e[1], e[2]}).Normalized();
    if (!SameFloat(made.x, q[0]) || !SameFloat(made.y, q[1]) || !SameFloat(made.z, q[2]) ||
        !SameFloat(made.w, q[3]))
        return;
    OrderedJson out = OrderedJson::object();
    for (auto& [key, value] : now.items())
        if (key == "rotation")
            out["euler"] = *euler;
        else
            out[key] = std::move(value);
    now = std::move(out);
}

/// A transform's rotation that the file gave a little off length 1 (typed to four places):
/// loading made it exactly 1, and while it is the same rotation the file's numbers stay.
void KeepTypedRotation(OrderedJson& now, const OrderedJson& was) {
    auto rotation = now.find("rotation");
    auto typed = was.find("rotation");
    float q[4], t[4];
    if (rotation == now.end() || typed == was.end() || !Floats(*rotation, 4, q) || !Floats(*typed, 4, t))
        return;
    const Quat made = Quat{t[0], t[1], t[2], t[3]}.Normalized();
    if (SameFloat(made.x, q[0]) && SameFloat(made.y, q[1]) && SameFloat(made.z, q[2]) &&
        SameFloat(made.w, q[3]))
        *rotation = *typed;
}

void Keep(OrderedJson& now, const OrderedJson& was, std::size_t depth);

/// The string `key` of an element of a list, or null.
const std::string* KeyOf(const OrderedJson& element, const char* key) {
    if (!element.is_object()) return nullptr;
    auto it = element.find(key);
    return it != element.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

/// Lists pair up element by element; objects and components that moved (a command that
/// reorders children) are found where they went, by an id, a name or a type that names one
/// element in both lists.
void KeepList(OrderedJson& now, const OrderedJson& was, std::size_t depth) {
    constexpr const char* kKeys[] = {"id", "name", "type"};
    std::map<std::string, std::pair<int, int>> counts[3]; // value -> (in now, in was)
    std::map<std::string, std::size_t> at[3];             // value -> index in was
    for (int k = 0; k < 3; ++k) {
        for (const auto& e : now)
            if (const std::string* v = KeyOf(e, kKeys[k])) ++counts[k][*v].first;
        for (std::size_t i = 0; i < was.size(); ++i)
            if (const std::string* v = KeyOf(was[i], kKeys[k])) {
                ++counts[k][*v].second;
                at[k][*v] = i;
            }
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        std::size_t match = i;
        for (int k = 0; k < 3; ++k) {
            const std::string* v = KeyOf(now[i], kKeys[k]);
            if (v && counts[k][*v] == std::pair<int, int>{1, 1}) {
                match = at[k][*v];
                break;
            }
        }
        if (match < was.size()) Keep(now[i], was[match], depth + 1);
    }
}

void Keep(OrderedJson& now, const OrderedJson& was, std::size_t depth) {
    if (depth > kMaxJsonDepth) return;
    if (now.is_number_float()) {
        // Only a fraction the saver made takes the file's spelling: a whole number it wrote
        // belongs to a whole-number field, which a fraction of the file would not fit.
        float before = 0;
        if (FloatOf(was, before) && SameFloat(before, static_cast<float>(now.get<double>()))) now = was;
    } else if (now.is_array() && was.is_array()) {
        KeepList(now, was, depth);
    } else if (now.is_object() && was.is_object()) {
        KeepEuler(now, was);
        KeepTypedRotation(now, was);
        for (auto& [key, value] : now.items())
            if (auto it = was.find(key); it != was.end()) Keep(value, *it, depth + 1);
    }
}

std::string Dump(const OrderedJson& j) {
    if (j.is_binary()) return std::string(j.get_binary().begin(), j.get_binary().end());
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

/// A list of a few numbers: a vector, a colour, a rotation.
bool ShortNumbers(const OrderedJson& j) {
    return j.is_array() && !j.empty() && j.size() <= 4 && std::all_of(j.begin(), j.end(), IsNumber);
}

/// A reference: {"ref": id}, {"ref": id, "component": type} or {"template": path}.
bool Reference(const OrderedJson& j) {
    if (!j.is_object() || j.empty() || j.size() > 2) return false;
    for (auto& [key, value] : j.items())
        if ((key != "ref" && key != "component" && key != "template") || !value.is_string()) return false;
    return true;
}

/// The widest line a list or record is put on whole: wider ones get a line per member.
constexpr std::size_t kLineWidth = 100;

/// `j` on one line, or false as soon as it would be longer than `room`.
bool WriteInline(const OrderedJson& j, std::string& out, std::size_t room) {
    const std::size_t start = out.size();
    auto fits = [&] { return out.size() - start <= room; };
    if (j.is_array()) {
        out += "[";
        for (std::size_t i = 0; i < j.size() && fits(); ++i) {
            if (i) out += ", ";
            if (!WriteInline(j[i], out, room - std::min(room, out.size() - start))) return false;
        }
        out += "]";
    } else if (j.is_object()) {
        out += "{";
        std::size_t i = 0;
        for (auto& [key, value] : j.items()) {
            if (!fits()) return false;
            if (i++) out += ", ";
            out += Dump(OrderedJson(key)) + ": ";
            if (!WriteInline(value, out, room - std::min(room, out.size() - start))) return false;
        }
        out += "}";
    } else {
        out += Dump(j);
    }
    return fits();
}

/// Writes `j` where a line already holds `used` characters (its indent and key).
void Write(const OrderedJson& j, std::string& out, std::size_t indent, std::size_t used) {
    if (j.is_structured() && !j.empty()) {
        // Short number lists and references always stand on one line; other lists and records
        // where they fit (leaving room for the comma after them).
        const std::size_t mark = out.size();
        const std::size_t room = kLineWidth > used + 1 ? kLineWidth - used - 1 : 0;
        if (ShortNumbers(j) || Reference(j) ? WriteInline(j, out, std::size_t(-1))
                                            : WriteInline(j, out, room))
            return;
        out.resize(mark);
    } else {
        WriteInline(j, out, std::size_t(-1));
        return;
    }
    const bool list = j.is_array();
    out += list ? "[\n" : "{\n";
    std::size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        out.append(indent + 2, ' ');
        std::size_t lineStart = out.size() - indent - 2;
        if (!list) out += Dump(OrderedJson(it.key())) + ": ";
        Write(it.value(), out, indent + 2, out.size() - lineStart);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out.append(indent, ' ');
    out += list ? "]" : "}";
}

/// The top-level keys a saved scene writes, in the order it writes them.
constexpr const char* kOwnedKeys[] = {"layers", "materials", "objects"};

int OwnedIndex(const std::string& key) {
    for (int i = 0; i < 3; ++i)
        if (key == kOwnedKeys[i]) return i;
    return -1;
}

} // namespace

bool ReadSpelled(std::string_view text, OrderedJson& out) {
    OrderedJson root;
    SpelledBuilder builder(root);
    const bool ok = OrderedJson::sax_parse(text.begin(), text.end(), &builder,
                                           nlohmann::detail::input_format_t::json, true);
    if (ok) out = std::move(root);
    return ok;
}

void KeepSpellings(OrderedJson& now, const OrderedJson& was) {
    Keep(now, was, 0);
}

std::string LayOut(const OrderedJson& j) {
    std::string out;
    // The top is always one member a line: a scene's name, description, layers, objects.
    if (j.is_object() && !j.empty()) {
        out += "{\n";
        std::size_t i = 0;
        for (auto& [key, value] : j.items()) {
            const std::string head = "  " + Dump(OrderedJson(key)) + ": ";
            out += head;
            Write(value, out, 2, head.size());
            out += ++i < j.size() ? ",\n" : "\n";
        }
        out += "}";
    } else {
        Write(j, out, 0, 0);
    }
    out += "\n";
    return out;
}

std::string LayOutSceneFile(OrderedJson now, std::string_view wasText) {
    OrderedJson was;
    if (wasText.empty() || !ReadSpelled(wasText, was) || !was.is_object()) return LayOut(now);
    KeepSpellings(now, was);
    // The file's own keys where they stood; saved keys the file lacked go before the first of
    // the file's saved keys that saving writes after them.
    std::vector<std::string> missing;
    for (const char* key : kOwnedKeys)
        if (now.contains(key) && !was.contains(key)) missing.emplace_back(key);
    OrderedJson merged = OrderedJson::object();
    auto flushBefore = [&](int index) {
        while (!missing.empty() && OwnedIndex(missing.front()) < index) {
            merged[missing.front()] = now[missing.front()];
            missing.erase(missing.begin());
        }
    };
    for (auto& [key, value] : was.items()) {
        const int owned = OwnedIndex(key);
        if (owned < 0) {
            merged[key] = value;
            continue;
        }
        flushBefore(owned);
        if (now.contains(key)) merged[key] = now[key];
    }
    flushBefore(3);
    std::string text = LayOut(merged);
    // Line ends and a byte order mark as the file had them.
    if (wasText.find("\r\n") != std::string_view::npos) {
        std::string crlf;
        crlf.reserve(text.size() + text.size() / 16);
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        text = std::move(crlf);
    }
    if (wasText.substr(0, 3) == "\xEF\xBB\xBF") text = "\xEF\xBB\xBF" + text;
    return text;
}

} // namespace sc::scenefile
