/*
 * Checks scripted input from its text form to its effect on Input. The first tests parse text and
 * compare the events with those of the builder, or compare the errors with the expected line
 * numbers and reasons. The later ones hand a script to Input::SetScript, step frames on a
 * simulated clock and read Input as a game would. No real time passes, so the frame in which an
 * event lands can be worked out by hand. Input is global, so the playing fixture resets it before
 * and after each test.
 */
#include "engine/input/input_script.h"

#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fp {
namespace {

TEST(InputScriptParse, TextMakesTheSameEventsAsTheBuilder) {
  // The uneven layout is part of the check: blank lines, trailing comments, a carriage return and
  // a last line without a newline. Runs of spaces inside a name shrink to one, so the axis is
  // "Mouse X", and "leftshift" finds KeyCode::left_shift.
  InputScriptResult parsed = InputScript::Parse(
      "# a pull, start to finish\n"
      "\n"
      "0.0   axis   Throttle 1.0        # hold the throttle open\n"
      "1.0   press  StartEngine 0.5\n"
      "1.2   down   ShiftUp\r\n"
      "1.3   up     ShiftUp\n"
      "1.5   axis   Mouse   X -0.25\n"
      "2.0   key    Space down\n"
      "2.5   key    leftshift up\n"
      "3.0   touch  0 began 640 360\n"
      "3.5   tilt   0.1 -0.5 -0.8\n"
      "4.0   click  Pull Button\n"
      "5.0   quit");
  ASSERT_TRUE(parsed.ok()) << parsed.ErrorText();

  InputScript built;
  built.Axis(0, "Throttle", 1)
      .Press(1, "StartEngine", 0.5)
      .Down(1.2, "ShiftUp")
      .Up(1.3, "ShiftUp")
      .Axis(1.5, "Mouse X", -0.25f)
      .Key(2, KeyCode::space, true)
      .Key(2.5, KeyCode::left_shift, false)
      .Touch(3, 0, TouchPhase::began, {640, 360})
      .Tilt(3.5, {0.1f, -0.5f, -0.8f})
      .Click(4, "Pull Button")
      .Quit(5);
  // Compares whole events in order, so a parsed number must equal the literal given to the
  // builder.
  EXPECT_EQ(parsed.script.events(), built.events());
}

TEST(InputScriptParse, BadLinesAreErrorsWithTheirLineNumber) {
  struct Case {
    const char* line;
    const char* reason;
  };
  // Each reason is only a part of the expected message. The value 1e999 is too large for a double
  // and is refused just as a word would be.
  const std::vector<Case> cases = {
      {"soon axis Throttle 1", "expected a number, found \"soon\""},
      {"-1 quit", "before the app started"},
      {"1.0", "missing event"},
      {"1.0 jump", "unknown event \"jump\""},
      {"1.0 axis Throttle", "<time> axis <name> <value>"},
      {"1.0 axis Throtle 1", "no axis or button is named \"Throtle\""},
      {"1.0 axis Throttle full", "found \"full\""},
      {"1.0 axis Throttle 1e999", "found \"1e999\""},
      {"1.0 press StartEngine -2", "cannot last"},
      {"1.0 down", "<time> down|up <name>"},
      {"1.0 up Nitro", "\"Nitro\""},
      {"1.0 key Spcae down", "unknown key \"Spcae\""},
      {"1.0 key Space pressed", "expected down or up"},
      {"1.0 key Space", "<time> key <key> down|up"},
      {"1.0 touch 0 tap 1 2", "unknown touch phase \"tap\""},
      {"1.0 touch -1 began 1 2", "finger id"},
      {"1.0 touch 0 began 1", "<time> touch <finger> <phase> <x> <y>"},
      {"1.0 tilt 0 0", "<time> tilt <x> <y> <z>"},
      {"1.0 click", "<time> click <object name>"},
      {"1.0 quit now", "<time> quit"},
  };
  for (const Case& c : cases) {
    // The bad line comes second, after a good one. That shows that lines are counted from 1, and
    // that the good event is dropped along with the bad line.
    InputScriptResult result =
        InputScript::Parse(std::string("0 axis Brake 0.5   # fine\n") + c.line + "  # bad\n");
    ASSERT_EQ(result.errors.size(), 1u) << c.line;
    const InputScriptError& error = result.errors[0];
    EXPECT_EQ(error.line, 2) << c.line;
    // The error quotes the line as written, comment included, although the parser ignores
    // comments.
    EXPECT_EQ(error.text, std::string(c.line) + "  # bad") << c.line;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.line << ": " << error.reason;
    EXPECT_TRUE(result.script.empty()) << "a script with errors plays nothing: " << c.line;
  }
}

TEST(InputScriptParse, EveryBadLineIsReported) {
  InputScriptResult result = InputScript::Parse("x quit\n0 quit\n\n1 dance\n");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0].line, 1);
  EXPECT_EQ(result.errors[1].line, 4);
  EXPECT_EQ(result.errors[1].Message(), "line 4: unknown event \"dance\": 1 dance");
}

TEST(InputScriptLoad, ErrorsNameTheFile) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "fullpull_input_script";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "pull.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // loaded.
  std::ofstream(file) << "0 axis Throttle 1\n1 axis Throttle\n";

  InputScriptResult loaded = InputScript::LoadFile(file);
  EXPECT_EQ(loaded.ErrorText(),
            file.string() + ": line 2: expected \"<time> axis <name> <value>\": 1 axis Throttle\n");

  InputScriptResult missing = InputScript::LoadFile(dir / "none.txt");
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_EQ(missing.errors[0].line, 0);
  EXPECT_NE(missing.ErrorText().find("none.txt"), std::string::npos);
  std::filesystem::remove_all(dir);
}

constexpr double kFrame = 1.0 / 30;

// Frame n begins at n / 30 s.
class ScriptPlayTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }

  void Frame() {
    // The time is the frame number times the frame length, not a running sum, so rounding errors
    // do not build up.
    Input::BeginFrame(static_cast<float>(kFrame), frame_ * kFrame);
    ++frame_;
  }
  // Runs the frames that begin at or before the given time. From the start, 0.05 would run those
  // at 0 and 0.033 s and leave the one at 0.067 s for the next call.
  void RunUntil(double time) {
    while (frame_ * kFrame <= time) Frame();
  }

  int frame_ = 0;
};

TEST_F(ScriptPlayTest, EventsApplyInTheFirstFrameAtOrAfterTheirTime) {
  Input::SetScript(InputScript().Axis(0.05, "Throttle", 0.4f));
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    Frame();
    seen.push_back(Input::GetAxisRaw("Throttle"));
  }
  // Frames at 0, 0.033, 0.067 and 0.1 s.
  EXPECT_EQ(seen, (std::vector<float>{0, 0, 0.4f, 0.4f}));
  // The smoothed reading has the full value too: scripted axes are not eased in as keys are.
  EXPECT_EQ(Input::GetAxis("Throttle"), 0.4f);
}

TEST_F(ScriptPlayTest, EventsAtOneTimeKeepTheirWrittenOrder) {
  // Events are ordered by time, and those at the same time keep their order in the text. So 0.7
  // applies first, and of the two at 2.0 s the later line, 0.9, is the one that stays.
  InputScriptResult result = InputScript::Parse(
      "2.0 axis Brake 0.2\n"
      "1.0 axis Brake 0.7\n"
      "2.0 axis Brake 0.9\n");
  ASSERT_TRUE(result.ok());
  Input::SetScript(result.script);
  RunUntil(1.5);
  EXPECT_EQ(Input::GetAxis("Brake"), 0.7f);
  RunUntil(2.5);
  EXPECT_EQ(Input::GetAxis("Brake"), 0.9f);
}

TEST_F(ScriptPlayTest, ScriptedNamesIgnoreTheDevicesUntilTheScriptIsReplaced) {
  Input::SetScript(InputScript().Axis(0, "Throttle", 0.25f).Press(0, "Handbrake", 0.5));
  Input::SetKey(KeyCode::w, true);
  Input::SetKey(KeyCode::s, true);
  Frame();
  EXPECT_EQ(Input::GetAxis("Throttle"), 0.25f);
  EXPECT_EQ(Input::GetAxisRaw("Throttle"), 0.25f);
  EXPECT_EQ(Input::GetAxisRaw("Brake"), 1);  // not scripted, so the key still works
  EXPECT_TRUE(Input::GetButtonDown("Handbrake"));

  // The press began at 0 and lasts 0.5 s, so it is over by now.
  RunUntil(0.6);
  EXPECT_FALSE(Input::GetButton("Handbrake"));
  // Space is bound to Handbrake, but the script keeps hold of the name even after its last event.
  Input::SetKey(KeyCode::space, true);
  Frame();
  EXPECT_FALSE(Input::GetButton("Handbrake"));

  // An empty script claims no names. The W and Space keys are still down from before, so both
  // names follow the devices again.
  Input::SetScript(InputScript());
  Frame();
  EXPECT_TRUE(Input::GetButton("Handbrake"));
  EXPECT_EQ(Input::GetAxisRaw("Throttle"), 1);
}

TEST_F(ScriptPlayTest, PressShorterThanAFrameStillGivesBothEdges) {
  // Pressed at 0.01 s and released at 0.02 s, both between the frames at 0 and 0.033 s. The second
  // frame therefore reports both edges and a button that is not held.
  Input::SetScript(InputScript().Press(0.01, "ShiftDown", 0.01));
  Frame();
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("ShiftDown"));
  EXPECT_TRUE(Input::GetButtonUp("ShiftDown"));
  EXPECT_FALSE(Input::GetButton("ShiftDown"));
  Frame();
  EXPECT_FALSE(Input::GetButtonDown("ShiftDown"));
  EXPECT_FALSE(Input::GetButtonUp("ShiftDown"));
}

TEST_F(ScriptPlayTest, ClickShowsForExactlyOneFrame) {
  Input::SetScript(InputScript().Click(0.09, "PullButton").Click(0.09, "OkButton"));
  std::vector<std::vector<std::string>> seen;
  for (int i = 0; i < 6; ++i) {
    Frame();
    seen.push_back(Input::ClickedObjects());
  }
  std::vector<std::vector<std::string>> expected(6);
  // 0.09 s lies between the frames at 0.067 and 0.1 s, so both clicks appear in the fourth frame,
  // in script order, and are gone in the fifth.
  expected[3] = {"PullButton", "OkButton"};
  EXPECT_EQ(seen, expected);
}

TEST_F(ScriptPlayTest, KeysTouchesTiltAndQuitReachInput) {
  InputScriptResult result = InputScript::Parse(
      "0.0 key Return down\n"
      "0.0 touch 2 began 640 360\n"
      "0.0 tilt 0.5 0 -0.5\n"
      "0.09 touch 2 ended 650 360\n"
      "0.09 quit\n");
  ASSERT_TRUE(result.ok()) << result.ErrorText();
  Input::SetScript(result.script);
  Frame();
  // A scripted key passes through the bindings like a real one: Return starts the engine.
  EXPECT_TRUE(Input::GetButtonDown("StartEngine"));
  ASSERT_EQ(Input::touchCount(), 1);
  // Touches are fetched by index, which differs from the finger id.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
  EXPECT_EQ(Input::acceleration(), Vector3(0.5f, 0, -0.5f));
  EXPECT_FALSE(Input::QuitRequested());

  RunUntil(0.1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::ended);
  // Measured from the position in the previous frame: 650 - 640 = 10.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 0));
  EXPECT_TRUE(Input::QuitRequested());
}

}  // namespace
}  // namespace fp
