// Reading scripted input (see InputScript.hpp).
#include "app/InputScript.hpp"

#include "platform/scenefile/JsonLocate.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sc {

using Json = nlohmann::json;

bool KeyCodeOf(std::string_view name, int& code) {
    struct Named {
        const char* name;
        int code;
    };
    static const Named kNames[] = {{"Space", static_cast<int>(KeyCode::Space)},
                                   {"Escape", static_cast<int>(KeyCode::Escape)},
                                   {"Enter", 13},
                                   {"Return", 13},
                                   {"Tab", 9},
                                   {"F1", static_cast<int>(KeyCode::F1)}};
    for (auto& n : kNames)
        if (name == n.name) {
            code = n.code;
            return true;
        }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        code = std::tolower(static_cast<unsigned char>(name[0]));
        return true;
    }
    return false;
}

std::vector<ScriptedInput> ParseInputScript(std::string_view text, const std::string& file) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::size_t line = scenefile::LineOfOffset(text, e.byte > 0 ? e.byte - 1 : 0);
        throw InputScriptError(file + ":" + std::to_string(line) + ": not valid JSON");
    }
    if (!root.is_array())
        throw InputScriptError(file + ": expected a list of events [{\"frame\": ..., ...}, ...]");

    struct Parsed {
        ScriptedInput in;
        bool hasPosition;
    };
    std::vector<Parsed> events;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json& e = root[i];
        std::string where = file;
        if (std::size_t line = scenefile::LineOfPointer(text, "/" + std::to_string(i)))
            where += ":" + std::to_string(line);
        where += ": event " + std::to_string(i) + ": ";
        auto fail = [&](const std::string& what) { throw InputScriptError(where + what); };
        if (!e.is_object()) fail("expected an object {\"frame\": N, ...}");

        bool pointer = e.contains("pointer");
        bool key = e.contains("key");
        if (pointer == key) fail("give either \"pointer\" or \"key\"");
        for (auto& [k, v] : e.items()) {
            static const char* kPointerKeys[] = {"frame", "pointer", "x", "y", "button"};
            static const char* kKeyKeys[] = {"frame", "key", "action"};
            bool known =
                pointer
                    ? std::find(std::begin(kPointerKeys), std::end(kPointerKeys), k) != std::end(kPointerKeys)
                    : std::find(std::begin(kKeyKeys), std::end(kKeyKeys), k) != std::end(kKeyKeys);
            if (!known) fail("unknown key \"" + k + "\" in a " + (pointer ? "pointer" : "key") + " event");
        }
        auto frame = e.find("frame");
        if (frame == e.end()) fail("missing \"frame\"");
        if (!frame->is_number_integer() || frame->get<std::int64_t>() < 1)
            fail("\"frame\" must be a whole number from 1 on, found " + frame->dump());
        auto f = frame->get<std::uint64_t>();

        Parsed p{{f, {}}, false};
        if (pointer) {
            const Json& kind = e["pointer"];
            std::string k = kind.is_string() ? kind.get<std::string>() : "";
            if (k == "press")
                p.in.event.type = InputEvent::Type::PointerPress;
            else if (k == "move")
                p.in.event.type = InputEvent::Type::PointerMove;
            else if (k == "release")
                p.in.event.type = InputEvent::Type::PointerRelease;
            else
                fail("\"pointer\" must be \"press\", \"move\" or \"release\", found " + kind.dump());
            bool hasX = e.contains("x"), hasY = e.contains("y");
            if (hasX != hasY) fail("give both \"x\" and \"y\", or neither");
            if (!hasX && p.in.event.type == InputEvent::Type::PointerMove)
                fail("a move needs \"x\" and \"y\"");
            if (hasX) {
                for (const char* axis : {"x", "y"})
                    if (!e[axis].is_number() || !std::isfinite(e[axis].get<double>()))
                        fail(std::string("\"") + axis + "\" must be a number of pixels, found " +
                             e[axis].dump());
                p.in.event.position = {e["x"].get<float>(), e["y"].get<float>()};
                p.hasPosition = true;
            }
            if (auto b = e.find("button"); b != e.end()) {
                if (!b->is_number_integer() || (b->get<std::int64_t>() != 0 && b->get<std::int64_t>() != 1))
                    fail("\"button\" must be 0 (primary) or 1 (secondary), found " + b->dump());
                p.in.event.button = b->get<int>();
            }
        } else {
            const Json& k = e["key"];
            int code = 0;
            if (k.is_number_integer() && k.get<std::int64_t>() >= 0 && k.get<std::int64_t>() <= INT32_MAX)
                code = k.get<int>();
            else if (!k.is_string() || !KeyCodeOf(k.get<std::string>(), code))
                fail("unknown key " + k.dump() + " (a name such as \"Space\" or \"R\", or a key code)");
            p.in.event.key = code;
            auto action = e.find("action");
            std::string a = action != e.end() && action->is_string() ? action->get<std::string>() : "";
            if (a == "press")
                p.in.event.type = InputEvent::Type::KeyPress;
            else if (a == "release")
                p.in.event.type = InputEvent::Type::KeyRelease;
            else
                fail("\"action\" must be \"press\" or \"release\"");
        }
        events.push_back(p);
    }

    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.in.frame < b.in.frame; });
    std::vector<ScriptedInput> out;
    out.reserve(events.size());
    Vec2 pointerAt{};
    for (auto& p : events) {
        bool isPointer = p.in.event.type == InputEvent::Type::PointerPress ||
                         p.in.event.type == InputEvent::Type::PointerMove ||
                         p.in.event.type == InputEvent::Type::PointerRelease;
        if (isPointer) {
            if (p.hasPosition)
                pointerAt = p.in.event.position;
            else
                p.in.event.position = pointerAt;
        }
        out.push_back(p.in);
    }
    return out;
}

std::vector<ScriptedInput> ReadInputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot be read");
    std::stringstream buf;
    buf << in.rdbuf();
    return ParseInputScript(buf.str(), path);
}

std::size_t SplitAtFrame(std::vector<ScriptedInput>& events, std::uint64_t lastFrame) {
    auto late = std::find_if(events.begin(), events.end(),
                             [&](const ScriptedInput& e) { return e.frame > lastFrame; });
    auto count = static_cast<std::size_t>(events.end() - late);
    events.erase(late, events.end());
    return count;
}

} // namespace sc
