/*
 * Turns script text into time-stamped input events, and holds the builder methods that add the
 * same events from code. Parse cuts the text into lines and words and passes them to ParseLine,
 * which checks them and calls those builders; each builder appends to events_ through Add. A bad
 * line throws a LineFault that Parse catches and records, so reading goes on and one run reports
 * every bad line. A single error empties the resulting script.
 */
#include "engine/input/input_script.h"

#include "engine/input/bindings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace fp {
namespace {

// Thrown inside the parser only, to leave a line at its first fault.
struct LineFault {
  std::string reason;
};

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The words are views into the caller's text, so they are valid only as long as that text is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    // Counting \r as a blank lets files with Windows line ends read the same as others.
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r", at);
    // The last word has no blank after it; ending it at the line's size makes the next search find
    // nothing and leave the loop.
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

template <typename Number>
Number ParseNumber(std::string_view word) {
  Number number{};
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  // The whole word must be used up, so "1.0s" is refused. from_chars also accepts "inf" and "nan",
  // which isfinite turns away, so later comparisons such as time < 0 can be relied on.
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(number))
    throw LineFault{"expected a number, found " + Quoted(word)};
  return number;
}

int ParseFinger(std::string_view word) {
  int finger = -1;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), finger);
  // "1.5" stops at the dot and "-1" is negative, so both are refused.
  if (error != std::errc() || end != word.data() + word.size() || finger < 0)
    throw LineFault{"expected a finger id (0, 1, ...), found " + Quoted(word)};
  return finger;
}

bool ParseDownUp(std::string_view word) {
  if (word == "down") return true;
  if (word == "up") return false;
  throw LineFault{"expected down or up, found " + Quoted(word)};
}

TouchPhase ParsePhase(std::string_view word) {
  if (word == "began") return TouchPhase::began;
  if (word == "moved") return TouchPhase::moved;
  if (word == "stationary") return TouchPhase::stationary;
  if (word == "ended") return TouchPhase::ended;
  if (word == "canceled") return TouchPhase::canceled;
  throw LineFault{"unknown touch phase " + Quoted(word) +
                  " (began, moved, stationary, ended or canceled)"};
}

// Words [first, last) joined by single spaces, so "Mouse   X" is "Mouse X".
std::string Join(const std::vector<std::string_view>& words, std::size_t first, std::size_t last) {
  std::string joined;
  for (std::size_t i = first; i < last; ++i) {
    if (!joined.empty()) joined += ' ';
    joined += words[i];
  }
  return joined;
}

// Checks the name while the line is being read, so a misspelt one is reported with its line
// number.
std::string BoundName(const std::vector<std::string_view>& words, std::size_t first,
                      std::size_t last) {
  std::string name = Join(words, first, last);
  if (!FindDefaultBinding(name)) throw LineFault{"no axis or button is named " + Quoted(name)};
  return name;
}

void Expect(bool shape_ok, std::string_view usage) {
  if (!shape_ok) throw LineFault{"expected \"" + std::string(usage) + "\""};
}

// One line without its comment, known to hold at least one word.
void ParseLine(const std::vector<std::string_view>& words, InputScript& script) {
  // Every builder call gets its arguments converted first, so a line that throws has added no
  // event.
  double time = ParseNumber<double>(words[0]);
  if (time < 0) throw LineFault{"time " + Quoted(words[0]) + " is before the app started"};
  if (words.size() < 2) throw LineFault{"missing event after the time"};
  std::string_view event = words[1];
  std::size_t count = words.size();
  if (event == "axis") {
    // The last word is the number and the name is all between: "0.0 axis Mouse X 1.0" has 5 words,
    // so words 2 and 3 give "Mouse X" and word 4 the value.
    Expect(count >= 4, "<time> axis <name> <value>");
    script.Axis(time, BoundName(words, 2, count - 1), ParseNumber<float>(words[count - 1]));
  } else if (event == "press") {
    Expect(count >= 4, "<time> press <name> <seconds>");
    double duration = ParseNumber<double>(words[count - 1]);
    // Zero is allowed and gives a down and an up at the same time, in that order.
    if (duration < 0) throw LineFault{"a press cannot last " + Quoted(words[count - 1]) + " s"};
    script.Press(time, BoundName(words, 2, count - 1), duration);
  } else if (event == "down" || event == "up") {
    // No number follows here, so the name runs to the end of the line.
    Expect(count >= 3, "<time> down|up <name>");
    std::string name = BoundName(words, 2, count);
    event == "down" ? script.Down(time, name) : script.Up(time, name);
  } else if (event == "key") {
    Expect(count == 4, "<time> key <key> down|up");
    std::optional<KeyCode> key = KeyFromName(words[2]);
    if (!key) throw LineFault{"unknown key " + Quoted(words[2])};
    script.Key(time, *key, ParseDownUp(words[3]));
  } else if (event == "touch") {
    Expect(count == 6, "<time> touch <finger> <phase> <x> <y>");
    script.Touch(time, ParseFinger(words[2]), ParsePhase(words[3]),
                 {ParseNumber<float>(words[4]), ParseNumber<float>(words[5])});
  } else if (event == "tilt") {
    Expect(count == 5, "<time> tilt <x> <y> <z>");
    script.Tilt(time, {ParseNumber<float>(words[2]), ParseNumber<float>(words[3]),
                       ParseNumber<float>(words[4])});
  } else if (event == "click") {
    // Object names are not checked against anything. Runs of blanks become one space, and a name
    // cannot contain #, which starts a comment.
    Expect(count >= 3, "<time> click <object name>");
    script.Click(time, Join(words, 2, count));
  } else if (event == "quit") {
    Expect(count == 2, "<time> quit");
    script.Quit(time);
  } else {
    throw LineFault{"unknown event " + Quoted(event)};
  }
}

}  // namespace

std::string InputScriptError::Message() const {
  return "line " + std::to_string(line) + ": " + reason + ": " + text;
}

std::string InputScriptResult::ErrorText() const {
  std::string text;
  for (const InputScriptError& error : errors) {
    if (!source.empty()) text += source + ": ";
    text += error.Message() + "\n";
  }
  return text;
}

// Blank and comment lines are skipped but still counted, so reported numbers match the text.
InputScriptResult InputScript::Parse(std::string_view text) {
  InputScriptResult result;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the rest of the text is the last line. With one, "0 quit\n" gives a
    // 6-character line and removes 7, leaving nothing for a further line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    std::vector<std::string_view> words = Words(line.substr(0, line.find('#')));
    if (words.empty()) continue;
    try {
      ParseLine(words, result.script);
    } catch (const LineFault& fault) {
      // Shows the line with its comment and indentation, but without a trailing \r that would end
      // up in the message.
      std::string_view shown = line;
      while (!shown.empty() && (shown.back() == '\r' || shown.back() == ' '))
        shown.remove_suffix(1);
      result.errors.push_back({line_number, std::string(shown), fault.reason});
    }
  }
  // Drops the good lines too, so half a script is never played.
  if (!result.ok()) result.script = InputScript();
  return result;
}

InputScriptResult InputScript::LoadFile(const std::filesystem::path& path) {
  // Binary mode passes line ends through untouched; Words deals with any \r.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    InputScriptResult result;
    result.source = path.string();
    result.errors.push_back({0, "", "cannot read the file"});
    return result;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  // The text is a temporary that is gone after this statement. That is fine because events and
  // errors hold their own strings, not views.
  InputScriptResult result = Parse(contents.str());
  result.source = path.string();
  return result;
}

// The reference holds only until the next Add, which may move the vector's storage, so callers
// fill in their fields at once. Fields they leave alone keep the defaults that comparison relies
// on.
InputEvent& InputScript::Add(double time, InputEventType type) {
  InputEvent& event = events_.emplace_back();
  event.time = time;
  event.type = type;
  return event;
}

InputScript& InputScript::Axis(double time, std::string_view name, float value) {
  InputEvent& event = Add(time, InputEventType::axis);
  event.name = name;
  event.value = value;
  return *this;
}

// Press at 1.0 for 0.5 stores a down at 1.0 and, right behind it, an up at 1.5, so events_ need
// not be in time order. ParseLine refuses negative durations; callers in code must do the same, or
// the up comes before the down.
InputScript& InputScript::Press(double time, std::string_view name, double duration) {
  Down(time, name);
  return Up(time + duration, name);
}

InputScript& InputScript::Down(double time, std::string_view name) {
  Add(time, InputEventType::button_down).name = name;
  return *this;
}

InputScript& InputScript::Up(double time, std::string_view name) {
  Add(time, InputEventType::button_up).name = name;
  return *this;
}

InputScript& InputScript::Key(double time, KeyCode key, bool down) {
  InputEvent& event = Add(time, InputEventType::key);
  event.key = key;
  event.down = down;
  return *this;
}

InputScript& InputScript::Touch(double time, int finger, TouchPhase phase, Vector2 pixels) {
  InputEvent& event = Add(time, InputEventType::touch);
  event.finger = finger;
  event.phase = phase;
  event.position = pixels;
  return *this;
}

InputScript& InputScript::Tilt(double time, Vector3 g) {
  Add(time, InputEventType::tilt).tilt = g;
  return *this;
}

InputScript& InputScript::Click(double time, std::string_view object_name) {
  Add(time, InputEventType::click).name = object_name;
  return *this;
}

// Events timed after the quit stay in the script.
InputScript& InputScript::Quit(double time) {
  Add(time, InputEventType::quit);
  return *this;
}

}  // namespace fp
