// The scene-file fuzzer's grammar-aware mutations (see MutateSceneInput in FuzzTargets.hpp).
//
// Byte mutations of a scene file mostly break its JSON or its words, and the loader refuses
// those at once; the faults worth finding lie further in, where templates are placed and
// overridden and references resolve. These mutations keep the file JSON and speak its
// vocabulary: the component types and fields of the registry, the ids and template paths the
// input already has, the shipped parts, templates of the input's own that place each other.
#include "fuzz/FuzzTargets.hpp"

#include "platform/core/Reflect.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <random>

namespace sc::fuzz {

namespace {

using Json = nlohmann::json;

class Grammar {
public:
    explicit Grammar(std::uint32_t seed) : rng_(seed) {}

    /// Mutates one of the input's files; false when none of them is JSON it can walk.
    bool Mutate(SceneInput& in) {
        // Each file of the input, parsed; the one to change is drawn among those that parse.
        std::vector<Json> docs;
        std::vector<std::size_t> parsed;
        docs.push_back(Json::parse(in.main, nullptr, false));
        for (auto& [name, text] : in.templates) {
            docs.push_back(Json::parse(text, nullptr, false));
            templates_.push_back(name);
        }
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (!docs[i].is_discarded() && docs[i].is_structured()) parsed.push_back(i);
        if (parsed.empty()) return false;
        for (auto& doc : docs)
            if (!doc.is_discarded()) Collect(doc, 0);
        const std::size_t pick = parsed[Below(parsed.size())];
        Json& doc = docs[pick];
        const int rounds = Chance(70) ? 1 : 2;
        for (int r = 0; r < rounds; ++r)
            MutateOnce(doc, in);
        // Names taken from the input may hold any bytes: written as the replacement character.
        const std::string text = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (pick == 0)
            in.main = text;
        else
            in.templates[pick - 1].second = text;
        return true;
    }

private:
    std::size_t Below(std::size_t n) {
        return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0;
    }
    bool Chance(int percent) { return int(Below(100)) < percent; }
    template <class T>
    const T& Any(const std::vector<T>& v) {
        return v[Below(v.size())];
    }

    /// Remembers the ids, the names and the places that hold objects, in every file.
    void Collect(Json& j, int depth) {
        if (depth > 64) return;
        if (j.is_object()) {
            if (auto id = j.find("id"); id != j.end() && id->is_string())
                ids_.push_back(id->get<std::string>());
            if (auto n = j.find("name"); n != j.end() && n->is_string())
                names_.push_back(n->get<std::string>());
            for (auto& [key, value] : j.items())
                Collect(value, depth + 1);
        } else if (j.is_array()) {
            for (auto& v : j)
                Collect(v, depth + 1);
        }
    }

    /// Every object of the document that stands for a scene object, and every list of them.
    void Objects(Json& j, int depth, std::vector<Json*>& objects, std::vector<Json*>& lists) {
        if (depth > 64 || !j.is_structured()) return;
        if (j.is_object()) {
            for (const char* key : {"objects", "children"})
                if (auto it = j.find(key); it != j.end() && it->is_array()) {
                    lists.push_back(&*it);
                    for (auto& o : *it)
                        if (o.is_object()) objects.push_back(&o);
                }
            if (auto it = j.find("object"); it != j.end() && it->is_object()) objects.push_back(&*it);
        }
        for (auto& v : j)
            Objects(v, depth + 1, objects, lists);
    }

    /// Every value of the document, for mutations that may hit anything.
    void Values(Json& j, int depth, std::vector<Json*>& out) {
        if (depth > 64) return;
        out.push_back(&j);
        if (j.is_structured())
            for (auto& v : j)
                Values(v, depth + 1, out);
    }

    std::string TemplatePath() {
        static const char* kParts[] = {
            "parts/camera.json",       "parts/ground.json",     "parts/ground_piece.json", "parts/gate.json",
            "parts/cubes/cube_1.json", "parts/player_rig.json", "parts/hud.json",          "parts/enemy.json",
            "projectile.json",         "trail_mark.json"};
        if (!templates_.empty() && Chance(60)) return Any(templates_);
        if (Chance(10)) return "fuzz/t" + std::to_string(Below(4)) + ".json";
        return kParts[Below(std::size(kParts))];
    }

    Json Reference() {
        const int kind = int(Below(4));
        if (kind == 0) return {{"template", TemplatePath()}};
        const std::string id = ids_.empty() ? "x" : Any(ids_);
        if (kind == 1) return {{"ref", id}};
        if (kind == 2) return {{"ref", id + "/" + (ids_.empty() ? "x" : Any(ids_))}};
        const TypeInfo* t = AnyType();
        return {{"ref", id}, {"component", t ? t->name : "Transform"}};
    }

    const TypeInfo* AnyType() {
        if (types_.empty())
            for (const TypeInfo* t : TypeRegistry::Instance().All())
                if (t->create) types_.push_back(t);
        return types_.empty() ? nullptr : Any(types_);
    }

    /// A value of the kinds scene fields take, often at an edge.
    Json Value() {
        static const double kNumbers[] = {0,     -0.0, 1,     -1,     0.5,  2,    1e7,
                                          1.5e7, -1e8, 1e-45, 3.4e38, 1e39, 65536};
        switch (Below(9)) {
        case 0:
            return kNumbers[Below(std::size(kNumbers))];
        case 1:
            return int(Below(7)) - 2;
        case 2:
            return Chance(50);
        case 3:
            return names_.empty() ? Json("cube") : Json(Any(names_));
        case 4:
            return Json::array({Value(), Value(), Value()});
        case 5:
            return Json::array({0, 0, 0, Chance(50) ? 0 : 1});
        case 6:
            return Reference();
        case 7:
            return Json::array({Reference(), Reference()});
        default:
            return nullptr;
        }
    }

    /// Fields of `t` and its bases, by name.
    std::vector<std::string> FieldsOf(const TypeInfo* t) {
        std::vector<std::string> out;
        for (; t; t = t->base)
            for (auto& f : t->fields)
                out.push_back(f.name);
        return out;
    }

    Json Component() {
        const TypeInfo* t = AnyType();
        Json c = {{"type", t ? t->name : "Transform"}};
        const std::vector<std::string> fields = FieldsOf(t);
        for (int i = 0, n = int(Below(3)); i < n && !fields.empty(); ++i)
            c[Any(fields)] = Value();
        return c;
    }

    /// A number a placement or a field may hold, mostly ordinary, sometimes at an edge.
    Json Number() {
        static const double kEdges[] = {0, -0.0, -1, 1e7, 1.5e7, -1e8, 1e-45, 3.4e38, 1e39, 65536};
        if (Chance(25)) return kEdges[Below(std::size(kEdges))];
        return double(int(Below(41)) - 20) / 4;
    }

    Json Placement() {
        Json tr = Json::object();
        static const char* kKeys[] = {"position", "rotation", "euler", "scale"};
        for (int i = 0, n = 1 + int(Below(2)); i < n; ++i) {
            const std::string key = kKeys[Below(4)];
            if (key == "rotation")
                tr[key] = Chance(50) ? Json::array({0, 0.7071, 0, 0.7071})
                                     : Json::array({Number(), Number(), Number(), Number()});
            else if (key == "scale")
                tr[key] = Chance(60) ? Json::array({1, 1 + int(Below(3)), 1})
                                     : Json::array({Number(), Number(), Number()});
            else
                tr[key] = Json::array({Number(), Number(), Number()});
        }
        if (tr.contains("rotation") && tr.contains("euler")) tr.erase("euler");
        return tr;
    }

    /// A value of the kind `was` is (a number for a number, a reference for a reference), so
    /// that a field changed keeps its type more often than not.
    Json Like(const Json& was) {
        if (Chance(20)) return Value();
        if (was.is_number_integer()) return int(Below(9)) - 2;
        if (was.is_number()) return Number();
        if (was.is_boolean()) return !was.get<bool>();
        if (was.is_string())
            return names_.empty() || Chance(50) ? Json(was.get<std::string>() + "x") : Json(Any(names_));
        if (was.is_array() && !was.empty() && was[0].is_number()) {
            Json out = Json::array();
            for (std::size_t i = 0; i < was.size(); ++i)
                out.push_back(Number());
            return out;
        }
        if (was.is_array()) {
            Json out = was;
            if (!out.empty() && Chance(50))
                out.push_back(out[Below(out.size())]);
            else if (!out.empty())
                out.erase(out.begin() + std::ptrdiff_t(Below(out.size())));
            return out;
        }
        if (was.is_object() && (was.contains("ref") || was.contains("template"))) return Reference();
        return Value();
    }

    void MutateOnce(Json& doc, SceneInput& in) {
        std::vector<Json*> objects, lists;
        Objects(doc, 0, objects, lists);
        switch (Below(10)) {
        case 0: // place a template
            if (!lists.empty()) {
                Json inst = {{"template", TemplatePath()}};
                if (Chance(50)) inst["id"] = "i" + std::to_string(Below(100));
                Any(lists)->push_back(std::move(inst));
                return;
            }
            break;
        case 1: // override something inside an instance
            if (!objects.empty()) {
                Json& o = *Any(objects);
                if (!o.contains("template")) o["template"] = TemplatePath();
                const std::string path = names_.empty() || Chance(30) ? "." : Any(names_);
                const TypeInfo* t = AnyType();
                const std::vector<std::string> fields = FieldsOf(t);
                Json entry = Json::object();
                if (t && !fields.empty()) entry[t->name] = {{Any(fields), Value()}};
                if (Chance(30)) entry["children"] = Json::array({{{"template", TemplatePath()}}});
                if (Chance(20) && path != ".") entry["transform"] = Placement();
                o["overrides"][path] = std::move(entry);
                return;
            }
            break;
        case 2: // point a field at something
            if (!objects.empty()) {
                Json& o = *Any(objects);
                if (!o.contains("components") || !o["components"].is_array()) o["components"] = Json::array();
                if (o["components"].empty()) o["components"].push_back(Component());
                Json& c = o["components"][Below(o["components"].size())];
                if (!c.is_object()) return;
                const TypeInfo* t = c.contains("type") && c["type"].is_string()
                                        ? TypeRegistry::Instance().Find(c["type"].get<std::string>())
                                        : nullptr;
                // A field it has, changed in kind; or one it may have, pointed at something.
                std::vector<std::string> present;
                for (auto& [key, value] : c.items())
                    if (key != "type" && key != "enabled") present.push_back(key);
                if (!present.empty() && Chance(60)) {
                    const std::string key = Any(present);
                    c[key] = Like(c[key]);
                    return;
                }
                const std::vector<std::string> fields = FieldsOf(t);
                c[fields.empty() ? "target" : Any(fields)] = Chance(70) ? Reference() : Value();
                return;
            }
            break;
        case 3: // the same object several times over
            if (!lists.empty()) {
                Json& list = *Any(lists);
                if (list.empty()) return;
                const Json copy = list[Below(list.size())];
                for (int i = 0, n = 1 + int(Below(4)); i < n; ++i)
                    list.push_back(copy);
                return;
            }
            break;
        case 4: { // a template of the input's own that places others, or itself
            const std::string name = "fuzz/t" + std::to_string(Below(4)) + ".json";
            Json children = Json::array();
            for (int i = 0, n = int(Below(5)); i < n; ++i)
                children.push_back({{"template", Chance(30) ? name : TemplatePath()}});
            Json object = {{"name", "T"}, {"children", children}};
            if (Chance(30)) object["components"] = Json::array({{{"type", "SelfDestruct"}}, Component()});
            bool replaced = false;
            for (auto& [n, text] : in.templates)
                if (n == name) {
                    text = Json({{"object", object}}).dump(-1, ' ', false, Json::error_handler_t::replace);
                    replaced = true;
                }
            if (!replaced && in.templates.size() < 8)
                in.templates.emplace_back(
                    name, Json({{"object", object}}).dump(-1, ' ', false, Json::error_handler_t::replace));
            if (!lists.empty()) Any(lists)->push_back({{"template", name}});
            return;
        }
        case 5: // a number at an edge
        {
            std::vector<Json*> values;
            Values(doc, 0, values);
            std::vector<Json*> numbers;
            for (Json* v : values)
                if (v->is_number()) numbers.push_back(v);
            if (!numbers.empty()) {
                *Any(numbers) = Number();
                return;
            }
            break;
        }
        case 6: // a placement
            if (!objects.empty()) {
                (*Any(objects))["transform"] = Placement();
                return;
            }
            break;
        case 7: // a component
            if (!objects.empty()) {
                Json& o = *Any(objects);
                if (!o.contains("components") || !o["components"].is_array()) o["components"] = Json::array();
                o["components"].push_back(Component());
                return;
            }
            break;
        case 8: // a key gone
            if (!objects.empty()) {
                Json& o = *Any(objects);
                if (o.empty()) return;
                auto it = o.begin();
                std::advance(it, Below(o.size()));
                o.erase(it);
                return;
            }
            break;
        default:
            break;
        }
        // A new object, named and with an id that others may point at.
        const std::string id = "o" + std::to_string(Below(100));
        Json o = {{"id", id}, {"name", "N" + std::to_string(Below(10))}};
        if (Chance(50)) o["components"] = Json::array({Component()});
        if (!lists.empty())
            Any(lists)->push_back(std::move(o));
        else if (doc.is_object() && !doc.contains("object"))
            doc["objects"] = Json::array({std::move(o)});
    }

    std::mt19937 rng_;
    std::vector<std::string> ids_, names_, templates_;
    std::vector<const TypeInfo*> types_;
};

} // namespace

std::string MutateSceneInput(std::string_view data, std::uint32_t seed) {
    SceneInput in = SplitSceneInput(data);
    Grammar grammar(seed);
    try {
        if (!grammar.Mutate(in)) return {};
    } catch (const std::exception&) {
        return {}; // the byte mutator takes the turn
    }
    return JoinSceneInput(in);
}

} // namespace sc::fuzz
