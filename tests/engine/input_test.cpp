/*
 * Checks how changes to keys, mouse, controller and fingers turn into the axes, buttons, edges and
 * touches that are read back from Input. A test feeds changes in through the setters, or through
 * SdlInput with a hand-built SDL event, then calls Frame(), and only after that do the getters
 * show them. Input is reached through its class name and not through an object, so its state
 * outlives a test and the fixture resets it on both sides. Expected axis values depend on the
 * fixed frame length as well as on the input.
 */
#include "engine/input/input.h"

#include "engine/core/log.h"
#include "engine/input/sdl_input.h"

// Only to build events by hand; SDL is never initialised here and main stays GoogleTest's.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fp {
namespace {

// Changing this shifts the smoothed values below: 15 frames are enough to fill an axis and 4 take
// it back to 0.6 only at this length.
constexpr float kFrame = 1.0f / 30;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }

  // Starts a frame at the current time and then moves the clock on, so the first frame of a test
  // is at time 0. GoogleTest builds a new fixture for each test, which restarts the clock.
  void Frame() {
    Input::BeginFrame(kFrame, time_);
    time_ += kFrame;
  }

  double time_ = 0;
};

// Keys with the default sensitivity and gravity of 3 per second move an axis a tenth a frame.
TEST_F(InputTest, KeysSmoothTheAxisAndRawIgnoresSmoothing) {
  // One frame of the script: the key changes go in first, then the frame runs, then both axis
  // readings are compared. Keys not named in a row keep their state from the rows before.
  struct Step {
    const char* what;
    std::vector<KeyCode> press;
    std::vector<KeyCode> release;
    float axis;
    float raw;
  };
  // The rows form one sequence. At "left pressed" the axis stands at 0.1; the snap drops it to 0
  // and the frame's step takes it to -0.1, where without the snap it would only reach 0. With both
  // arrows held the raw value is 0, so the axis returns from -0.2 to 0 and stays there.
  const std::vector<Step> steps = {
      {"right pressed", {KeyCode::d}, {}, 0.1f, 1},
      {"right held", {}, {}, 0.2f, 1},
      {"right held", {}, {}, 0.3f, 1},
      {"released, gravity", {}, {KeyCode::d}, 0.2f, 0},
      {"gravity", {}, {}, 0.1f, 0},
      {"left pressed, snaps through 0", {KeyCode::left_arrow}, {}, -0.1f, -1},
      {"left held", {}, {}, -0.2f, -1},
      {"both held cancel, gravity", {KeyCode::right_arrow}, {}, -0.1f, 0},
      {"both held", {}, {}, 0, 0},
      {"both held, at rest", {}, {}, 0, 0},
  };
  for (const Step& step : steps) {
    for (KeyCode key : step.press) Input::SetKey(key, true);
    for (KeyCode key : step.release) Input::SetKey(key, false);
    Frame();
    // The smoothed value is a sum of rounded float steps and needs a tolerance; the raw value from
    // keys is exactly -1, 0 or 1.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), step.axis, 1e-5f) << step.what;
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), step.raw) << step.what;
  }
}

TEST_F(InputTest, OneSidedAxisStopsAtOneAndDoesNotSnap) {
  Input::SetKey(KeyCode::w, true);
  // Ten frames reach 1, so the other five would give 1.5 if the axis were not limited.
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 1);
  Input::SetKey(KeyCode::w, false);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NEAR(Input::GetAxis("Throttle"), 0.6f, 1e-5f);
  // A second key for the same axis carries on from 0.6; a snap would have restarted it from 0 and
  // given 0.1.
  Input::SetKey(KeyCode::up_arrow, true);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Throttle"), 0.7f, 1e-5f);
}

// Reads the key and the button bound to it side by side, since both must show the press and the
// release in exactly one frame while the held state lasts in between.
TEST_F(InputTest, EdgesLastOneFrame) {
  Input::SetKey(KeyCode::e, true);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::e));
  EXPECT_TRUE(Input::GetButtonDown("ShiftUp"));
  EXPECT_TRUE(Input::GetButton("ShiftUp"));
  Input::SetKey(KeyCode::e, true);  // a key repeat is not a second press
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::e));
  EXPECT_FALSE(Input::GetButtonDown("ShiftUp"));
  EXPECT_TRUE(Input::GetKey(KeyCode::e));
  Input::SetKey(KeyCode::e, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::e));
  EXPECT_TRUE(Input::GetButtonUp("ShiftUp"));
  EXPECT_FALSE(Input::GetButton("ShiftUp"));
  // A frame without any input change is enough to clear the release edge.
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::e));
  EXPECT_FALSE(Input::GetButtonUp("ShiftUp"));
}

// Comparing only the state at two successive frames would miss this tap, because the key is up at
// both. Down and up must therefore be remembered as they arrive, and the held state still reads
// false.
TEST_F(InputTest, TapBetweenTwoFramesGivesDownAndUpInOneFrame) {
  Input::SetKey(KeyCode::page_up, true);
  Input::SetKey(KeyCode::page_up, false);
  Input::SetMouseButton(1, true);
  Input::SetMouseButton(1, false);
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("ShiftUp"));
  EXPECT_TRUE(Input::GetButtonUp("ShiftUp"));
  EXPECT_FALSE(Input::GetButton("ShiftUp"));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  Frame();
  EXPECT_FALSE(Input::GetButtonDown("ShiftUp"));
  EXPECT_FALSE(Input::GetButtonUp("ShiftUp"));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
}

TEST_F(InputTest, ChangesShowFromTheNextFrame) {
  Frame();
  Input::SetKey(KeyCode::space, true);
  // The setter has run but no frame has begun, so the reading is unchanged; code within one frame
  // sees a single, steady state.
  EXPECT_FALSE(Input::GetKey(KeyCode::space));
  EXPECT_FALSE(Input::GetButton("Handbrake"));
  Frame();
  EXPECT_TRUE(Input::GetButton("Handbrake"));
}

TEST_F(InputTest, ControllerAxesPassTheDeadZoneUnsmoothed) {
  struct Case {
    ControllerAxis axis;
    float value;
    const char* name;
    float expected;
  };
  // The expected values fit (|v| - d) / (1 - d) with the sign kept, where d is 0.1 for the
  // triggers and 0.2 for the sticks. A trigger at 0.55 gives 0.45 / 0.9 = 0.5, and a stick at -0.6
  // gives -(0.4 / 0.8) = -0.5. Values at or below d read as 0, and full travel still reaches 1.
  const std::vector<Case> cases = {
      {ControllerAxis::right_trigger, 0.05f, "Throttle", 0},
      {ControllerAxis::right_trigger, 0.1f, "Throttle", 0},
      {ControllerAxis::right_trigger, 0.55f, "Throttle", 0.5f},
      {ControllerAxis::right_trigger, 1, "Throttle", 1},
      {ControllerAxis::left_trigger, 0.82f, "Brake", 0},  // the trigger is the clutch's
      {ControllerAxis::left_trigger, 0.82f, "ClutchJoystick", 0.8f},
      {ControllerAxis::left_trigger, 0.05f, "ClutchJoystick", 0},
      {ControllerAxis::left_x, -0.6f, "Horizontal", -0.5f},
      {ControllerAxis::left_x, 0.15f, "Horizontal", 0},
      {ControllerAxis::right_y, -1, "ClutchJoystick", 0},  // camera look only
      {ControllerAxis::right_y, -0.6f, "Mouse Y", -0.5f},
      {ControllerAxis::right_x, 0.6f, "Mouse X", 0.5f},
  };
  for (const Case& c : cases) {
    // Controller values stay set until changed, so each row needs a fresh start to show the effect
    // of its own axis alone.
    Input::Reset();
    Input::SetControllerAxis(c.axis, c.value);
    Frame();
    EXPECT_NEAR(Input::GetAxisRaw(c.name), c.expected, 1e-5f) << c.name << " at " << c.value;
    // After a single frame the smoothed reading already equals the raw one; a key would have moved
    // it by only 0.1.
    EXPECT_NEAR(Input::GetAxis(c.name), c.expected, 1e-5f) << c.name << " at " << c.value;
  }
}

TEST_F(InputTest, TriggerPastHalfWayIsAHeldButton) {
  // No button is set here: the press and release edges come from the trigger value alone, with 0.8
  // counting as held and 0.3 as released.
  Input::SetControllerAxis(ControllerAxis::right_trigger, 0.8f);
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Throttle"));
  Frame();
  EXPECT_TRUE(Input::GetButton("Throttle"));
  EXPECT_FALSE(Input::GetButtonDown("Throttle"));
  Input::SetControllerAxis(ControllerAxis::right_trigger, 0.3f);
  Frame();
  EXPECT_TRUE(Input::GetButtonUp("Throttle"));
  EXPECT_FALSE(Input::GetButton("Throttle"));
}

TEST_F(InputTest, FurthestSourceWinsAndUnpluggingReleases) {
  Input::SetKey(KeyCode::a, true);
  Input::SetControllerAxis(ControllerAxis::left_x, 0.6f);
  Input::SetControllerButton(ControllerButton::b, true);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5f);  // the key has only reached -0.1
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1);
  EXPECT_TRUE(Input::GetButton("Handbrake"));

  Input::SetKey(KeyCode::a, false);
  // Clears the controller's axes and buttons together, and the dropped button still gives a normal
  // release edge in the next frame. The key is let go as well, so a raw value other than 0 could
  // only come from the stick.
  Input::ReleaseController();
  Frame();
  EXPECT_FALSE(Input::GetButton("Handbrake"));
  EXPECT_TRUE(Input::GetButtonUp("Handbrake"));
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

TEST_F(InputTest, MouseMotionAndWheelCountForOneFrame) {
  // Motion within a frame adds up: 4 + 6 = 10 across and -10 + 0 = -10 down, read as 1 and -1, a
  // factor of 0.1.
  Input::AddMouseMotion({4, -10});
  Input::AddMouseMotion({6, 0});
  Input::AddMouseWheel(3);
  Frame();
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.0f, 1e-5f);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), -1.0f, 1e-5f);
  EXPECT_NEAR(Input::GetAxis("ClutchWheel"), 3.0f, 1e-5f);  // notches
  Frame();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_EQ(Input::GetAxis("ClutchWheel"), 0);
}

TEST_F(InputTest, LeftMouseButtonIsFingerZeroWhileNoFingerIsDown) {
  struct Step {
    const char* what;
    // False means the row sends no button event and the state of the row before holds, so a drag
    // is a change of position only.
    bool set_button;
    bool button;
    Vector2 position;
    TouchPhase phase;
    Vector2 delta;
  };
  // The delta is the move since the frame before: (110, 45) - (100, 50) = (10, -5). The release
  // frame still reports the touch, as ended.
  const std::vector<Step> steps = {
      {"pressed", true, true, {100, 50}, TouchPhase::began, {0, 0}},
      {"dragged", false, false, {110, 45}, TouchPhase::moved, {10, -5}},
      {"held still", false, false, {110, 45}, TouchPhase::stationary, {0, 0}},
      {"released", true, false, {110, 45}, TouchPhase::ended, {0, 0}},
  };
  for (const Step& step : steps) {
    Input::SetMousePosition(step.position);
    if (step.set_button) Input::SetMouseButton(0, step.button);
    Frame();
    // Stops the test here if there is no touch, since the lines below read touch 0.
    ASSERT_EQ(Input::touchCount(), 1) << step.what;
    Touch touch = Input::GetTouch(0);
    EXPECT_EQ(touch.fingerId, 0) << step.what;
    EXPECT_EQ(touch.phase, step.phase) << step.what;
    EXPECT_EQ(touch.position, step.position) << step.what;
    EXPECT_EQ(touch.deltaPosition, step.delta) << step.what;
  }
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vector2(110, 45));
}

TEST_F(InputTest, RealFingersHideTheMouse) {
  Input::SetMousePosition({5, 5});
  Input::SetMouseButton(0, true);
  // The mouse button is held too, yet the count stays 1 and the finger keeps its own id and
  // position.
  Input::SetTouch(3, {300, 200});
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(300, 200));
}

// A touch carries one phase per frame, so unlike a button tap this one is spread over two: began
// first, then the ending.
TEST_F(InputTest, FingerLiftedBeforeTheFrameStillBeginsAndEnds) {
  Input::SetTouch(1, {10, 20});
  Input::RemoveTouch(1);
  Input::SetTouch(2, {30, 40});
  // The second argument makes the touch end as canceled rather than ended.
  Input::RemoveTouch(2, true);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::began);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::canceled);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, UnknownNamesReadAsRestWithOneWarning) {
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(Input::GetAxis("Nitro"), 0);
    EXPECT_EQ(Input::GetAxisRaw("Nitro"), 0);
    EXPECT_FALSE(Input::GetButton("Nitro"));
    EXPECT_FALSE(Input::GetButtonDown("Nitro"));
  }
  EXPECT_FALSE(Input::GetButton("throttle"));  // names are case-sensitive
  // Twelve reads of "Nitro" over three frames leave one line, and the differently cased name adds
  // the other.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.Contains("\"Nitro\""));
  EXPECT_TRUE(log.Contains("\"throttle\""));
}

TEST_F(InputTest, EveryNameTheGameReadsIsBound) {
  // An unbound name logs a warning when read, so an empty log proves that each name in the list is
  // known. GetAxis serves for button names too.
  LogCapture log;
  for (const char* name : {"Throttle",    "Brake",     "Horizontal",
                           "Handbrake",   "Clutch",    "ClutchJoystick",
                           "ShiftUp",     "ShiftDown", "StartEngine",
                           "Cancel",      "reverse",   "neutral",
                           "first",       "second",    "third",
                           "fourth",      "fifth",     "sixth",
                           "Mouse X",     "Mouse Y",   "Mouse ScrollWheel",
                           "ClutchLower", "ClutchDip", "ClutchWheel"})
    Input::GetAxis(name);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(InputTest, SdlKeysAreReadByScancodeAndRepeatsIgnored) {
  SdlInput sdl;
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = SDL_SCANCODE_W;
  event.key.keysym.sym = SDLK_z;  // what an AZERTY layout calls that key
  sdl.HandleEvent(event);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::w));
  EXPECT_EQ(Input::GetAxisRaw("Throttle"), 1);

  // The event keeps its scancode from above. Being marked as a repeat, this key-up is dropped and
  // the key stays held.
  event.type = SDL_KEYUP;
  event.key.repeat = 1;
  sdl.HandleEvent(event);
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::w));
}

TEST_F(InputTest, SdlFingerBecomesPixelsFromTheBottomLeft) {
  SdlInput sdl;
  // SDL gives finger positions as fractions of the window with y pointing down, so the size is
  // needed first: x = 0.25 * 800 = 200, y = (1 - 0.25) * 600 = 450.
  sdl.SetWindowSize(800, 600);
  SDL_Event event{};
  event.type = SDL_FINGERDOWN;
  event.tfinger.touchId = 7;
  // The large SDL id is not passed on; the first finger down reads as finger 0.
  event.tfinger.fingerId = 123456;
  event.tfinger.x = 0.25f;
  event.tfinger.y = 0.25f;
  sdl.HandleEvent(event);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(200, 450));
}

}  // namespace
}  // namespace fp
