// Reading JSON data files that people write by hand (scenes, templates, the build list,
// input scripts, the preference file) without trusting them.
//
// The JSON library alone takes the last of two equal keys in silence, nests as deep as the
// text does (and the code walking the result then recurses as deep), and throws from inside
// the parser on a number beyond a double. ReadJson refuses all three, with the line, so that
// every reader gives the same clear message for them. ShownText keeps text taken from a file
// safe to put in a message: short, one line, no NUL or other control character.
//
// It includes nlohmann/json.hpp: only .cpp files include this header.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

/// Lists and objects nest at most this deep in any data file. Deep enough for any scene (an
/// object in a list of children costs two levels), shallow enough that the code that walks
/// what was read never runs out of stack.
inline constexpr std::size_t kMaxJsonDepth = 256;

/// Why a text is not usable JSON: its 1-based line and a one-line reason that quotes at most
/// a few dozen characters of the text ("not valid JSON: ..." for a syntax error, or what
/// else was refused).
struct JsonReadError {
    std::size_t line = 0;
    std::string reason;
};

/// The 1-based lines where the root's elements (a list) or members (an object, by key) begin,
/// for readers that name an entry by its line in every message.
struct JsonTopLines {
    std::vector<std::size_t> elements;
    std::map<std::string, std::size_t, std::less<>> members;
};

/// Parses `text` as one JSON document into `out`. False (and `error` filled) when the text is
/// not JSON, gives a key twice in one object, nests deeper than kMaxJsonDepth, or holds a
/// number beyond the range of a double. Fills `lines` when given; the whole read is linear in
/// the size of the text.
bool ReadJson(std::string_view text, nlohmann::json& out, JsonReadError& error,
              JsonTopLines* lines = nullptr);

/// `text` as it can be shown in a one-line message: control characters escaped (\n, \u0000),
/// cut to about `max` bytes with "..." when longer.
std::string ShownText(std::string_view text, std::size_t max = 60);

/// A JSON value for a message: its dump, cut like ShownText.
std::string ShownJson(const nlohmann::json& value, std::size_t max = 60);

} // namespace sc
