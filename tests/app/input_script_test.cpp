// Scripted input files: what they accept and the message for each mistake.
#include "app/InputScript.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

// The release of frame 5 stands first in the file but must come out last, so the list shows both
// the sorting and the filling in of positions.
TEST(InputScripts, EventsComeInFrameOrderAndPressesHappenWhereThePointerWas) {
    auto events = ParseInputScript(R"([
        {"frame": 5, "pointer": "release"},
        {"frame": 2, "pointer": "move", "x": 100, "y": 200},
        {"frame": 2, "pointer": "press", "button": 1},
        {"frame": 3, "key": "Space", "action": "press"},
        {"frame": 3, "key": 114, "action": "release"},
        {"frame": 4, "key": "q", "action": "press"}
    ])",
                                   "in.json");
    // Stops the test on a wrong count, since the lines below index up to 5.
    ASSERT_EQ(events.size(), 6u);
    // Stable: the two events of frame 2 keep their file order.
    EXPECT_EQ(events[0].frame, 2u);
    EXPECT_EQ(events[0].event.type, InputEvent::Type::PointerMove);
    EXPECT_EQ(events[1].event.type, InputEvent::Type::PointerPress);
    // The press gives no coordinates and takes those of the move just before it in the same frame.
    EXPECT_EQ(events[1].event.position, Vec2(100, 200));
    EXPECT_EQ(events[1].event.button, 1);
    // The name "Space" becomes the character code 32.
    EXPECT_EQ(events[2].event.key, 32);
    EXPECT_EQ(events[3].event.type, InputEvent::Type::KeyRelease);
    // A key given as a number passes through unchanged.
    EXPECT_EQ(events[3].event.key, 114);
    // A name of one character stands for its own code, here 113.
    EXPECT_EQ(events[4].event.key, 'q');
    EXPECT_EQ(events[5].frame, 5u);
    // The release takes the position of frame 2's move, which follows it in the file. Positions
    // therefore have to be filled in after sorting; in file order there would be no earlier
    // pointer event to take one from.
    EXPECT_EQ(events[5].event.position, Vec2(100, 200));
}

TEST(InputScripts, EachMistakeNamesTheFileTheEventAndWhatIsWrong) {
    struct Case {
        const char* text;
        // A part of the expected message. Some cases include the file and line, others start at
        // the event.
        const char* message;
    } cases[] = {
        {"{}", "in.json: expected a list of events"},
        {"[{\"frame\": 1, \"pointer\": \"press\"},", "in.json:1: not valid JSON"},
        {R"([{"pointer": "press"}])", "in.json:1: event 0: missing \"frame\""},
        {"[\n{\"frame\": 1, \"pointer\": \"press\"},\n{\"frame\": 0, \"pointer\": \"press\"}]",
         "in.json:3: event 1: \"frame\" must be a whole number from 1 on, found 0"},
        {R"([{"frame": 1, "pointer": "tap"}])",
         "event 0: \"pointer\" must be \"press\", \"move\" or \"release\""},
        {R"([{"frame": 1, "pointer": "move"}])", "event 0: a move needs \"x\" and \"y\""},
        {R"([{"frame": 1, "pointer": "press", "x": 3}])", "event 0: give both \"x\" and \"y\", or neither"},
        {R"([{"frame": 1, "pointer": "press", "x": "left", "y": 2}])",
         "event 0: \"x\" must be a number of pixels"},
        {R"([{"frame": 1, "pointer": "press", "button": 2}])",
         "event 0: \"button\" must be 0 (primary) or 1"},
        {R"([{"frame": 1, "pointer": "press", "buton": 1}])",
         "event 0: unknown key \"buton\" in a pointer event"},
        {R"([{"frame": 1, "key": "Spacebar", "action": "press"}])", "event 0: unknown key \"Spacebar\""},
        {R"([{"frame": 1, "key": "R"}])", "event 0: \"action\" must be \"press\" or \"release\""},
        {R"([{"frame": 1, "key": "R", "pointer": "press", "action": "press"}])",
         "event 0: give either \"pointer\" or \"key\""},
        {R"([3])", "event 0: expected an object"},
        // Values no field can hold: past a float, past a double, past 64 bits, or given twice.
        {"[\n{\"frame\": 1, \"pointer\": \"move\", \"x\": 0, \"y\": 1e39}]",
         "in.json:2: event 0: \"y\" must be a number of pixels within the range of a float, found 1e+39"},
        {"[{\"frame\": 1,\n \"pointer\": \"move\", \"x\": 0, \"y\": 1e400}]",
         "in.json:2: the number 1e400 is beyond the range of a double (under \"[0].y\")"},
        {R"([{"frame": 1.5, "pointer": "press"}])",
         "event 0: \"frame\" must be a whole number from 1 on, found 1.5"},
        {R"([{"frame": -1, "pointer": "press"}])",
         "event 0: \"frame\" must be a whole number from 1 on, found -1"},
        {R"([{"frame": 1, "pointer": "press", "button": 18446744073709551617}])",
         "event 0: \"button\" must be 0 (primary) or 1"},
        {R"([{"frame": 1, "key": 18446744073709551615, "action": "press"}])",
         "event 0: unknown key 18446744073709551615"},
        {R"([{"frame": 1, "pointer": "press", "frame": 2}])", "in.json:1: the key \"frame\" is given twice"},
    };
    // The large numbers are chosen for what a careless conversion would make of them. 1e39 fits a
    // double but exceeds a float's limit of about 3.4e38, and 1e400 exceeds both.
    // 18446744073709551617 is 2^64 + 1, which would wrap round to 1, a valid button.
    // 18446744073709551615 would turn into -1 as a signed key.
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseInputScript(c.text, "in.json");
            // Reached when the parser throws nothing, which is a failure for every case here.
            ADD_FAILURE() << "accepted";
        } catch (const InputScriptError& e) {
            // Searches for the fragment anywhere in the message and prints the whole message when
            // it is not there.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(InputScripts, TheLastFrameOf64BitsIsAFrame) {
    // A run plays the frames it is given and leaves later events unplayed; reading them is
    // no error, up to the last frame that 64 bits can count.
    auto events = ParseInputScript(R"([{"frame": 18446744073709551615, "pointer": "press"}])", "in.json");
    ASSERT_EQ(events.size(), 1u);
    // This is 2^64 - 1; read through a signed 64-bit type it would become -1 and be refused as a
    // frame below 1.
    EXPECT_EQ(events[0].frame, 18446744073709551615u);
}

TEST(InputScripts, ALongScriptNamesTheLineOfItsLastEvent) {
    // Forty thousand events, one per line, the last one wrong: found in one pass over the text.
    std::string text = "[\n";
    const int count = 40000;
    for (int i = 1; i < count; ++i)
        text += "{\"frame\": " + std::to_string(i) + ", \"pointer\": \"move\", \"x\": 1, \"y\": 2},\n";
    // Its frame is 1, so sorting by frame would move it near the front. The expected index 39999
    // is its place in the file, not in frame order.
    text += "{\"frame\": 1, \"pointer\": \"wave\"}\n]";
    try {
        ParseInputScript(text, "long.json");
        ADD_FAILURE() << "accepted";
    } catch (const InputScriptError& e) {
        // The fragment ends before the list of accepted words, which the cases of the test above
        // already check.
        EXPECT_NE(std::string(e.what()).find("long.json:40001: event 39999: \"pointer\" must be"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace sc
