#pragma once

#include "engine/core/math.h"
#include "engine/input/key_code.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp {

enum class InputEventType { axis, button_down, button_up, key, touch, click, tilt, quit };

// One scripted happening. Only the fields of its type mean anything; the rest keep their
// defaults so that two scripts built different ways compare equal.
struct InputEvent {
  double time = 0;  // s since the app started, unscaled
  InputEventType type = InputEventType::quit;
  std::string name;  // axis or button, or the UI object of a click
  float value = 0;   // axis value
  KeyCode key = KeyCode::none;
  bool down = false;  // key pressed (true) or released
  int finger = 0;
  TouchPhase phase = TouchPhase::began;
  Vector2 position{0, 0};  // pixels, origin bottom-left like Input::mousePosition
  Vector3 tilt{0, 0, 0};   // g, like Input::acceleration

  bool operator==(const InputEvent&) const = default;
};

struct InputScriptError {
  int line = 0;      // from 1; 0 when the file could not be read
  std::string text;  // the offending line as written
  std::string reason;

  // For example: line 3: unknown event "jump": 1.0 jump Throttle
  std::string Message() const;
};

struct InputScriptResult;

// Time-stamped input for tests and tools, played back by Input::SetScript. Scripts are built
// in code or read from text, one event a line:
//
//   # comments and blank lines are ignored; times in seconds since the app started (unscaled)
//   0.0   axis   Throttle 1.0       # hold an axis value until changed
//   1.0   press  StartEngine 0.5    # hold a button for 0.5 s
//   1.2   down   ShiftUp            # press and release explicitly
//   1.3   up     ShiftUp
//   2.0   key    Space down         # a key by the name KeyName gives: down or up
//   3.0   touch  0 began 640 360    # finger id, phase, pixels from the bottom-left corner
//   3.5   tilt   0 -0.5 -0.87       # device acceleration in g
//   4.0   click  PullButton         # a click on the UI object named PullButton
//   5.0   quit                      # asks the app to stop (Input::QuitRequested)
//
// Axis and button names must be those of the default bindings; they may contain spaces
// ("Mouse X"), so the name is everything between the event word and the trailing numbers.
// Events at the same time are applied in the order they were written.
class InputScript {
 public:
  static InputScriptResult Parse(std::string_view text);
  static InputScriptResult LoadFile(const std::filesystem::path& path);

  InputScript& Axis(double time, std::string_view name, float value);
  // A down now and an up `duration` seconds later.
  InputScript& Press(double time, std::string_view name, double duration);
  InputScript& Down(double time, std::string_view name);
  InputScript& Up(double time, std::string_view name);
  InputScript& Key(double time, KeyCode key, bool down);
  InputScript& Touch(double time, int finger, TouchPhase phase, Vector2 pixels);
  InputScript& Tilt(double time, Vector3 g);
  InputScript& Click(double time, std::string_view object_name);
  InputScript& Quit(double time);

  // In the order written; Input sorts them by time when it plays the script.
  const std::vector<InputEvent>& events() const { return events_; }
  bool empty() const { return events_.empty(); }
  std::vector<InputEvent> TakeEvents() && { return std::move(events_); }

 private:
  InputEvent& Add(double time, InputEventType type);

  std::vector<InputEvent> events_;
};

struct InputScriptResult {
  InputScript script;  // empty unless every line was understood
  std::vector<InputScriptError> errors;
  std::string source;  // the file read, empty for text

  bool ok() const { return errors.empty(); }
  // Every error, one a line, each led by the source when there is one.
  std::string ErrorText() const;
};

}  // namespace fp
