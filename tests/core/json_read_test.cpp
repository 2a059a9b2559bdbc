// Strict JSON reading: what every data file reader refuses, with the line, and what it keeps
// short in messages.
#include "platform/core/JsonRead.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

using Json = nlohmann::json;

// Nested(3) gives "[[[]]]", so the argument is exactly the number of arrays open at the deepest
// point.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonRead, RefusesWhatTheLibraryWouldTakeInSilenceOrThrowOn) {
    struct Case {
        std::string text;
        // Counted from 1. The reason below needs to be only a part of the full message.
        std::size_t line;
        const char* reason;
    } cases[] = {
        {"{\"level\": 1,\n \"level\": 2}", 2, "the key \"level\" is given twice (under \"level\")"},
        {"{\"o\": [{\"k\": 1,\n\n \"k\": 2}]}", 3, "the key \"k\" is given twice (under \"o[0].k\")"},
        {"[1,\n 1e400]", 2, "the number 1e400 is beyond the range of a double (under \"[1]\")"},
        {"{\"a\": {\"y\":\n-1e400}}", 2, "the number -1e400 is beyond the range of a double (under \"a.y\")"},
        {"[1" + std::string(400, '0') + "]", 1, "is beyond the range of a double (under \"[0]\")"},
        {"\n" + Nested(kMaxJsonDepth + 1), 2, "nest deeper than 256 levels"},
        {"{\"a\": tru}", 1, "not valid JSON: syntax error while parsing value - invalid literal"},
        {"[1,\n2,\n", 3, "not valid JSON"},
        {"", 1, "not valid JSON"},
    };
    for (auto& c : cases) {
        // Cut to 80 characters because some rows hold hundreds of digits or brackets.
        SCOPED_TRACE(c.text.substr(0, 80));
        // A marker value that shows a refused text leaves the caller's output as it was, with no
        // half-read result.
        Json out = "untouched";
        JsonReadError error;
        EXPECT_FALSE(ReadJson(c.text, out, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_EQ(out, "untouched");
    }
}

TEST(JsonRead, TakesWhatTheLibraryTakesUpToTheDepthLimit) {
    const std::string texts[] = {
        R"({"a": {"k": 1}, "b": {"k": 2}, "list": [1, -2, 3.5, "x", null, true, 18446744073709551615]})",
        "1.7976931348623157e308",
        Nested(kMaxJsonDepth),
    };
    for (auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        Json out;
        JsonReadError error;
        ASSERT_TRUE(ReadJson(text, out, error)) << error.reason;
        // The library's own parse is the reference. The key "k" occurs twice in the first text,
        // but in different objects, so it is no duplicate.
        EXPECT_EQ(out, Json::parse(text));
    }
}

TEST(JsonRead, GivesTheLineWhereEachTopLevelEntryBegins) {
    JsonReadError error;
    JsonTopLines lines;
    Json out;
    // Numbers end where the parser has already read past them, at the end of their line.
    ASSERT_TRUE(ReadJson("[\n1,\n  {\"a\":\n 2},\n\n\"x\",\n3\n]", out, error, &lines));
    EXPECT_EQ(lines.elements, (std::vector<std::size_t>{2, 3, 6, 7}));
    ASSERT_TRUE(ReadJson("{\n\"level\": 1,\n\"other\": {\n\"deep\": 2}}", out, error, &lines));
    EXPECT_EQ(lines.members.at("level"), 2u);
    EXPECT_EQ(lines.members.at("other"), 3u);
    // Only the outermost object's keys are recorded, so a nested key has no line.
    EXPECT_EQ(lines.members.count("deep"), 0u);
}

TEST(JsonRead, MessagesStayShortAndOnOneLine) {
    // An unterminated string of a megabyte: the parser's own message would quote all of it.
    std::string huge = "{\"level\": \"" + std::string(1 << 20, 'x');
    Json out;
    JsonReadError error;
    ASSERT_FALSE(ReadJson(huge, out, error));
    EXPECT_LT(error.reason.size(), 300u) << error.reason.substr(0, 300);

    // The length 5 is given because a plain C string would end at the zero byte, leaving just "a".
    EXPECT_EQ(ShownText(std::string("a\0b\nc", 5)), "a\\u0000b\\nc");
    EXPECT_EQ(ShownText(std::string(100, 'y'), 10), std::string(10, 'y') + "...");
    // Cut on a character boundary: "é" is two bytes.
    EXPECT_EQ(ShownText("abcdefghi\xc3\xa9z", 10), "abcdefghi...");
    // Twenty characters are kept, the opening quote among them, and three dots follow: 23.
    EXPECT_EQ(ShownJson(Json(std::string(1 << 20, 'z')), 20).size(), 23u);
    EXPECT_EQ(ShownJson(Json::parse(R"([1, "a"])")), R"([1,"a"])");
}

} // namespace
} // namespace sc
