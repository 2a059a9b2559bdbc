// Saved scene text a diff can read: short lists on one line, numbers spelt as the file spelt
// them while their value is the same, euler angles kept, and the file's own top-level keys,
// line ends and byte order mark kept; a change shows as a change of its own lines only.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc::test {
namespace {

/// A file as a designer writes it: own keys around the saved ones, numbers in spellings of
/// their own, euler angles, a rotation typed to four places.
const std::string kFile = R"({
  "name": "Zoo",
  "description": "Animals.",
  "objects": [
    {"name": "Pen", "transform": {"position": [0, 1e1, -0.50], "euler": [0, 45, 0]},
     "components": [{"type": "Zoo", "speed": 2.50, "v3": [1, 2, 3.0e0], "color": [1, 0.5, 0, 1],
                     "count": 7, "points": [[0, 0, 0], [1E0, 2, 3]]}],
     "children": [{"name": "Gate", "transform": {"rotation": [0, 0.7071, 0, 0.7071]}}]},
    {"name": "Yard", "transform": {"position": [0.9280000000000002, 0, 0]}}
  ]
}
)";

std::string Saved(const std::string& text, const std::function<void(Scene&)>& change = {}) {
    Scene scene("s", -1);
    LoadSceneText(text, "zoo.json", scene);
    if (change) change(scene);
    std::string out = SaveSceneText(scene);
    scene.Unload();
    return out;
}

TEST(SceneLayout, ANumberKeepsItsSpellingWhileItsValueIsTheSame) {
    Runner runner;
    const std::string saved = Saved(kFile);
    for (const char* kept :
         {"\"name\": \"Zoo\"", "\"description\": \"Animals.\"",
          "\"position\": [0, 1e1, -0.50], \"euler\": [0, 45, 0]", "\"speed\": 2.50",
          "\"color\": [1, 0.5, 0, 1]", "\"count\": 7", "[[0, 0, 0], [1E0, 2, 3]]",
          "\"rotation\": [0, 0.7071, 0, 0.7071]", "\"position\": [0.9280000000000002, 0, 0]"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    EXPECT_EQ(saved.find("\"v3\""), std::string::npos) << "a field at its default is left out";
    EXPECT_EQ(saved.rfind("{\n  \"name\": \"Zoo\",\n  \"description\": \"Animals.\",\n  \"objects\": [", 0),
              0u)
        << saved;
    // Saved again, nothing moves.
    EXPECT_EQ(Saved(saved), saved);
}

TEST(SceneLayout, AChangeIsWrittenWhereItIsAndNowhereElse) {
    Runner runner;
    const std::string before = Saved(kFile);
    const std::string after = Saved(kFile, [](Scene& s) {
        SceneObject* pen = s.RootObjects()[0];
        pen->Get<Zoo>()->speed = 3;
        pen->transform().SetLocalEuler({0, 90, 0});
    });
    EXPECT_NE(after.find("\"speed\": 3.0"), std::string::npos) << after;
    // The new rotation is the one written; its position keeps its spelling.
    EXPECT_NE(after.find("\"position\": [0, 1e1, -0.50], \"rotation\": ["), std::string::npos) << after;
    auto lines = [](const std::string& t) {
        std::vector<std::string> out;
        for (std::size_t at = 0, next; at < t.size(); at = next + 1) {
            next = t.find('\n', at);
            if (next == std::string::npos) next = t.size();
            out.push_back(t.substr(at, next - at));
        }
        return out;
    };
    const auto a = lines(before), b = lines(after);
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        changed += a[i] != b[i];
    EXPECT_EQ(changed, 2) << after;
}

TEST(SceneLayout, LineEndsAndAByteOrderMarkStayAsTheFileHadThem) {
    Runner runner;
    std::string crlf;
    for (char c : kFile) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string saved = Saved("\xEF\xBB\xBF" + crlf);
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF{\r\n  \"name\": \"Zoo\",\r\n", 0), 0u) << saved;
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);
    for (std::size_t at = saved.find('\n'); at != std::string::npos; at = saved.find('\n', at + 1))
        ASSERT_EQ(saved[at - 1], '\r') << "a line end without its carriage return at " << at;
}

} // namespace
} // namespace sc::test
