// Finds a JSON pointer's value in raw text (see JsonLocate.hpp).
#include "platform/scenefile/JsonLocate.hpp"

#include <string>
#include <vector>

namespace sc::scenefile {

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view t) : text_(t) {}

    std::size_t pos = 0;

    bool AtEnd() const { return pos >= text_.size(); }
    // The end reads as '\0', so callers can compare the result with a quote or bracket without
    // testing AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : text_[pos]; }
    void SkipSpace() {
        while (!AtEnd() &&
               (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\n' || text_[pos] == '\r'))
            ++pos;
    }
    /// Reads a string at pos (which holds '"'), decoding the simple escapes.
    bool ReadString(std::string& out) {
        if (Peek() != '"') return false;
        ++pos;
        out.clear();
        while (!AtEnd()) {
            char c = text_[pos++];
            if (c == '"') return true;
            if (c == '\\' && !AtEnd()) {
                char e = text_[pos++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': // keys with \u escapes are rare; keep them raw rather than decode
                    out += "\\u";
                    break;
                default:
                    out += e;
                    break;
                }
                continue;
            }
            out += c;
        }
        return false;
    }
    /// Skips one value of any kind.
    bool SkipValue() {
        SkipSpace();
        char c = Peek();
        if (c == '"') {
            std::string ignored;
            return ReadString(ignored);
        }
        if (c == '{' || c == '[') {
            int depth = 0;
            while (!AtEnd()) {
                char d = text_[pos];
                // Strings are read whole, so that a bracket inside one, as in {"a": "}"}, does not
                // change the depth.
                if (d == '"') {
                    std::string ignored;
                    if (!ReadString(ignored)) return false;
                    continue;
                }
                ++pos;
                // For [[1], 2] the depth runs 1, 2, 1, 0 and pos ends just after the last bracket.
                // Brackets are matched by count, not by kind.
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']')
                    if (--depth == 0) return true;
            }
            return false;
        }
        // A number, true, false or null runs up to the next comma, closing bracket or white space.
        // An empty run fails, which keeps the loops of FindMember and FindElement from standing
        // still.
        std::size_t start = pos;
        while (!AtEnd() && std::string_view(",}] \t\r\n").find(text_[pos]) == std::string_view::npos)
            ++pos;
        return pos > start;
    }
    /// With pos at '{', moves to the value of member `key`.
    bool FindMember(const std::string& key) {
        ++pos;
        std::string k;
        // Files that reach here were read strictly: every key of an object is its only one.
        while (true) {
            SkipSpace();
            if (Peek() == '}' || AtEnd()) return false;
            if (!ReadString(k)) return false;
            SkipSpace();
            if (Peek() != ':') return false;
            ++pos;
            SkipSpace();
            if (k == key) return true;
            if (!SkipValue()) return false;
            SkipSpace();
            if (Peek() == ',') ++pos;
        }
    }
    /// With pos at '[', moves to element `index`.
    bool FindElement(std::size_t index) {
        ++pos;
        for (std::size_t i = 0;; ++i) {
            SkipSpace();
            if (Peek() == ']' || AtEnd()) return false;
            // Tested before the value is skipped, so pos is left on the element's first character.
            // In [10, 20] index 1 skips 10 and the comma and stops at the 2 of 20; index 2 meets
            // ']' and fails.
            if (i == index) return true;
            if (!SkipValue()) return false;
            SkipSpace();
            if (Peek() == ',') ++pos;
        }
    }

private:
    std::string_view text_;
};

std::vector<std::string> SplitPointer(std::string_view pointer) {
    std::vector<std::string> tokens;
    if (pointer.empty()) return tokens;
    std::size_t i = pointer.front() == '/' ? 1 : 0;
    std::string cur;
    // The loop runs one step past the last character so that the final token is pushed too:
    // "/objects/0/name" gives "objects", "0" and "name".
    for (; i <= pointer.size(); ++i) {
        if (i == pointer.size() || pointer[i] == '/') {
            tokens.push_back(cur);
            cur.clear();
            continue;
        }
        // JSON pointers write '/' inside a key as ~1 and '~' as ~0, so "a~1b" is the single token
        // "a/b".
        if (pointer[i] == '~' && i + 1 < pointer.size()) {
            cur += pointer[i + 1] == '1' ? '/' : '~';
            ++i;
            continue;
        }
        cur += pointer[i];
    }
    return tokens;
}

} // namespace

std::size_t LineOfOffset(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

std::size_t LineOfPointer(std::string_view text, std::string_view pointer) {
    Scanner s(text);
    s.SkipSpace();
    for (const std::string& token : SplitPointer(pointer)) {
        s.SkipSpace();
        if (s.Peek() == '{') {
            if (!s.FindMember(token)) return 0;
        } else if (s.Peek() == '[') {
            // std::stoul would read "1x" as 1 and throw on "x", so tokens with anything but digits
            // are refused first.
            if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos) return 0;
            if (!s.FindElement(std::stoul(token))) return 0;
        } else {
            return 0;
        }
    }
    if (s.AtEnd()) return 0;
    return LineOfOffset(text, s.pos);
}

} // namespace sc::scenefile
