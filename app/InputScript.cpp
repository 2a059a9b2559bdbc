// Reading scripted input (see InputScript.hpp).
#include "app/InputScript.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

namespace sc {

using Json = nlohmann::json;

// The fixed names are compared first and exactly, so "space" is unknown, while a single letter
// works in either case: "R" and "r" both give 114. `code` is written only on success, so a
// caller's earlier value survives a false return.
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
    // The casts to unsigned char matter: std::isalnum and std::tolower are undefined for negative
    // values, which a plain char can hold for bytes above 127. An empty name fails the size test
    // and ends in false.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        code = std::tolower(static_cast<unsigned char>(name[0]));
        return true;
    }
    return false;
}

namespace {

/// A whole number of a JSON value as 64 bits, unsigned values read as such; false for
/// anything else (or a value past the range of `std::int64_t`).
bool WholeNumber(const Json& j, std::int64_t& out) {
    // Unsigned values must be tested first, because is_number_integer is true for them too.
    // Without this branch a value above INT64_MAX would reach the signed read below and come out
    // negative.
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return false;
        out = std::int64_t(j.get<std::uint64_t>());
        return true;
    }
    // A number written with a fraction or an exponent is stored as a float, so 1.0 is refused here
    // although its value is whole.
    if (!j.is_number_integer()) return false;
    out = j.get<std::int64_t>();
    return true;
}

} // namespace

// Works in two passes. The first checks the events in file order and throws at the first wrong
// one, so no partial script is ever returned. The second, after sorting by frame, fills in the
// positions left out, which depend on playing order and not on file order. An empty list gives an
// empty result.
std::vector<ScriptedInput> ParseInputScript(std::string_view text, const std::string& file) {
    Json root;
    JsonReadError error;
    JsonTopLines lines;
    if (!ReadJson(text, root, error, &lines))
        throw InputScriptError(file + ":" + std::to_string(error.line) + ": " + error.reason);
    if (!root.is_array())
        throw InputScriptError(file + ": expected a list of events [{\"frame\": ..., ...}, ...]");

    // Keeps whether x and y were given until the second pass; the position alone could not tell,
    // since 0, 0 is a valid one.
    struct Parsed {
        ScriptedInput in;
        bool hasPosition;
    };
    std::vector<Parsed> events;
    events.reserve(root.size());
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json& e = root[i];
        // The event's line comes from the one pass of the parser: naming it costs nothing
        // until an event is wrong.
        auto fail = [&](const std::string& what) {
            // Every path through this lambda throws, so the code after a call to it may rely on
            // the tested condition, such as `frame` pointing at a real member.
            std::string where = file;
            if (i < lines.elements.size()) where += ":" + std::to_string(lines.elements[i]);
            throw InputScriptError(where + ": event " + std::to_string(i) + ": " + what);
        };
        if (!e.is_object()) fail("expected an object {\"frame\": N, ...}");

        bool pointer = e.contains("pointer");
        bool key = e.contains("key");
        // Equality catches both mistakes at once: neither key present, or both.
        if (pointer == key) fail("give either \"pointer\" or \"key\"");
        // Refusing unknown keys keeps a misspelt or misplaced one from being dropped silently:
        // "button" in a key event is an error, and so is "action" in a pointer event.
        for (auto& [k, v] : e.items()) {
            static const char* kPointerKeys[] = {"frame", "pointer", "x", "y", "button"};
            static const char* kKeyKeys[] = {"frame", "key", "action"};
            bool known =
                pointer
                    ? std::find(std::begin(kPointerKeys), std::end(kPointerKeys), k) != std::end(kPointerKeys)
                    : std::find(std::begin(kKeyKeys), std::end(kKeyKeys), k) != std::end(kKeyKeys);
            if (!known)
                fail("unknown key \"" + ShownText(k, 40) + "\" in a " + (pointer ? "pointer" : "key") +
                     " event");
        }
        auto frame = e.find("frame");
        if (frame == e.end()) fail("missing \"frame\"");
        // Whole numbers from 0 on read as unsigned, all the way to 2^64 - 1.
        if (!frame->is_number_unsigned() || frame->get<std::uint64_t>() < 1)
            fail("\"frame\" must be a whole number from 1 on, found " + ShownJson(*frame));
        auto f = frame->get<std::uint64_t>();

        Parsed p{{f, {}}, false};
        if (pointer) {
            const Json& kind = e["pointer"];
            // A value that is not a string matches none of the three words and so reaches `fail`,
            // where get would have thrown the JSON library's own error without the event's place.
            std::string k = kind.is_string() ? kind.get<std::string>() : "";
            if (k == "press")
                p.in.event.type = InputEvent::Type::PointerPress;
            else if (k == "move")
                p.in.event.type = InputEvent::Type::PointerMove;
            else if (k == "release")
                p.in.event.type = InputEvent::Type::PointerRelease;
            else
                fail("\"pointer\" must be \"press\", \"move\" or \"release\", found " + ShownJson(kind));
            bool hasX = e.contains("x"), hasY = e.contains("y");
            if (hasX != hasY) fail("give both \"x\" and \"y\", or neither");
            if (!hasX && p.in.event.type == InputEvent::Type::PointerMove)
                fail("a move needs \"x\" and \"y\"");
            if (hasX) {
                // A pixel position is a float: a number past its range would reach the game as
                // infinity.
                for (const char* axis : {"x", "y"})
                    if (!e[axis].is_number() || !(std::fabs(e[axis].get<double>()) <= FLT_MAX))
                        fail(std::string("\"") + axis +
                             "\" must be a number of pixels within the range of a float, found " +
                             ShownJson(e[axis]));
                // Only the float range is checked, not the screen: negative or off-screen
                // positions pass.
                p.in.event.position = {e["x"].get<float>(), e["y"].get<float>()};
                p.hasPosition = true;
            }
            if (auto b = e.find("button"); b != e.end()) {
                std::int64_t button = -1;
                if (!WholeNumber(*b, button) || (button != 0 && button != 1))
                    fail("\"button\" must be 0 (primary) or 1 (secondary), found " + ShownJson(*b));
                p.in.event.button = int(button);
            }
        } else {
            // Exactly one of the two keys is present, so "key" exists here; operator[] on a const
            // object must not be asked for a missing member.
            const Json& k = e["key"];
            int code = 0;
            // Numbers are taken as raw key codes and strings as names, so 5 gives code 5 but "5"
            // gives 53, the character's code. The INT32_MAX bound keeps the conversion to int from
            // changing the value.
            std::int64_t number = -1;
            if (WholeNumber(k, number) && number >= 0 && number <= INT32_MAX)
                code = int(number);
            else if (!k.is_string() || !KeyCodeOf(k.get<std::string>(), code))
                fail("unknown key " + ShownJson(k) + " (a name such as \"Space\" or \"R\", or a key code)");
            p.in.event.key = code;
            auto action = e.find("action");
            // There is no default action: a missing one is refused like a wrong one.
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

    // The sort must be stable: a press and a release in the same frame would otherwise be free to
    // swap.
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.in.frame < b.in.frame; });
    std::vector<ScriptedInput> out;
    out.reserve(events.size());
    // Follows the pointer in playing order, so this loop must come after the sort. With a press at
    // 540, 700 in frame 10, a move to 540, 650 in frame 11 and a bare release in frame 30, the
    // release gets 540, 650. Key events leave it alone.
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
    std::string text;
    // A pipe serves as well as a file (`--input <(...)`); a device or a folder is no script.
    ReadOptions options;
    options.pipes = true;
    // A failed read is rethrown as the same exception type as a malformed script, so callers
    // handle both in one place.
    if (FileRead r = ReadFileText(path, text, options); !r)
        throw InputScriptError(ShownText(path, 200) + ": " + r.why);
    return ParseInputScript(text, path);
}

// Needs `events` in frame order, as ParseInputScript returns them, because everything from the
// first late event on is dropped. Frames 10, 11, 30 and 40 with a `lastFrame` of 30 keep three
// events and return 1.
std::size_t SplitAtFrame(std::vector<ScriptedInput>& events, std::uint64_t lastFrame) {
    auto late = std::find_if(events.begin(), events.end(),
                             [&](const ScriptedInput& e) { return e.frame > lastFrame; });
    // Counted before the erase, which invalidates `late`.
    auto count = static_cast<std::size_t>(events.end() - late);
    events.erase(late, events.end());
    return count;
}

} // namespace sc
