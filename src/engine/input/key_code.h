/*
 * Defines the codes for keys, controller inputs and touch phases, and a table that pairs each key
 * with its text name. KeyName searches the table by code and KeyFromName by text, so both
 * directions share one list. Two compile-time checks keep the table in step with KeyCode: a key
 * added without a name stops the build.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace fp {

// Physical keys, named after their place on a US keyboard whatever the layout, so WASD
// stays under the left hand on an AZERTY keyboard too.
// clang-format off
enum class KeyCode {
  // Being first, this is 0, the value of a zero-initialised KeyCode. It has no row in kKeyNames,
  // so no script can name it.
  none,
  // No enumerator is given a value by hand, so they run without gaps: a is 1, z is 26, alpha0 is
  // 27. The check below KeyName relies on this to visit every key by counting.
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  alpha0, alpha1, alpha2, alpha3, alpha4, alpha5, alpha6, alpha7, alpha8, alpha9,
  up_arrow, down_arrow, left_arrow, right_arrow,
  // return and delete are C++ keywords, hence the _key endings, which the names "Return" and
  // "Delete" leave out.
  space, return_key, escape, tab, backspace, delete_key, insert, home, end, page_up, page_down,
  left_shift, right_shift, left_control, right_control, left_alt, right_alt,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  minus, equals, left_bracket, right_bracket, backslash, semicolon, quote, back_quote,
  comma, period, slash, caps_lock,
  keypad0, keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9,
  keypad_enter, keypad_plus, keypad_minus, keypad_multiply, keypad_divide, keypad_period,
  print_screen, pause,
  // Must stay last, since its value is the number of enumerators before it: 100 with none, so 99
  // keys. It is not a key itself.
  count
};
// clang-format on

// Stick y axes read positive when pushed away from the player; triggers read 0 (released) to 1.
enum class ControllerAxis { left_x, left_y, right_x, right_y, left_trigger, right_trigger, count };

// Buttons by position on an Xbox-style pad: a bottom, b right, x left, y top.
// clang-format off
enum class ControllerButton {
  a, b, x, y, back, guide, start, left_stick, right_stick, left_shoulder, right_shoulder,
  dpad_up, dpad_down, dpad_left, dpad_right,
  // Must stay last here too, so that it equals the number of buttons, 15.
  count
};
// clang-format on

enum class TouchPhase { began, moved, stationary, ended, canceled };

// The names scripts and logs use for keys.
inline constexpr std::pair<KeyCode, std::string_view> kKeyNames[] = {
    {KeyCode::a, "A"},
    {KeyCode::b, "B"},
    {KeyCode::c, "C"},
    {KeyCode::d, "D"},
    {KeyCode::e, "E"},
    {KeyCode::f, "F"},
    {KeyCode::g, "G"},
    {KeyCode::h, "H"},
    {KeyCode::i, "I"},
    {KeyCode::j, "J"},
    {KeyCode::k, "K"},
    {KeyCode::l, "L"},
    {KeyCode::m, "M"},
    {KeyCode::n, "N"},
    {KeyCode::o, "O"},
    {KeyCode::p, "P"},
    {KeyCode::q, "Q"},
    {KeyCode::r, "R"},
    {KeyCode::s, "S"},
    {KeyCode::t, "T"},
    {KeyCode::u, "U"},
    {KeyCode::v, "V"},
    {KeyCode::w, "W"},
    {KeyCode::x, "X"},
    {KeyCode::y, "Y"},
    {KeyCode::z, "Z"},
    {KeyCode::alpha0, "Alpha0"},
    {KeyCode::alpha1, "Alpha1"},
    {KeyCode::alpha2, "Alpha2"},
    {KeyCode::alpha3, "Alpha3"},
    {KeyCode::alpha4, "Alpha4"},
    {KeyCode::alpha5, "Alpha5"},
    {KeyCode::alpha6, "Alpha6"},
    {KeyCode::alpha7, "Alpha7"},
    {KeyCode::alpha8, "Alpha8"},
    {KeyCode::alpha9, "Alpha9"},
    {KeyCode::up_arrow, "UpArrow"},
    {KeyCode::down_arrow, "DownArrow"},
    {KeyCode::left_arrow, "LeftArrow"},
    {KeyCode::right_arrow, "RightArrow"},
    {KeyCode::space, "Space"},
    {KeyCode::return_key, "Return"},
    {KeyCode::escape, "Escape"},
    {KeyCode::tab, "Tab"},
    {KeyCode::backspace, "Backspace"},
    {KeyCode::delete_key, "Delete"},
    {KeyCode::insert, "Insert"},
    {KeyCode::home, "Home"},
    {KeyCode::end, "End"},
    {KeyCode::page_up, "PageUp"},
    {KeyCode::page_down, "PageDown"},
    {KeyCode::left_shift, "LeftShift"},
    {KeyCode::right_shift, "RightShift"},
    {KeyCode::left_control, "LeftControl"},
    {KeyCode::right_control, "RightControl"},
    {KeyCode::left_alt, "LeftAlt"},
    {KeyCode::right_alt, "RightAlt"},
    {KeyCode::f1, "F1"},
    {KeyCode::f2, "F2"},
    {KeyCode::f3, "F3"},
    {KeyCode::f4, "F4"},
    {KeyCode::f5, "F5"},
    {KeyCode::f6, "F6"},
    {KeyCode::f7, "F7"},
    {KeyCode::f8, "F8"},
    {KeyCode::f9, "F9"},
    {KeyCode::f10, "F10"},
    {KeyCode::f11, "F11"},
    {KeyCode::f12, "F12"},
    {KeyCode::minus, "Minus"},
    {KeyCode::equals, "Equals"},
    {KeyCode::left_bracket, "LeftBracket"},
    {KeyCode::right_bracket, "RightBracket"},
    {KeyCode::backslash, "Backslash"},
    {KeyCode::semicolon, "Semicolon"},
    {KeyCode::quote, "Quote"},
    {KeyCode::back_quote, "BackQuote"},
    {KeyCode::comma, "Comma"},
    {KeyCode::period, "Period"},
    {KeyCode::slash, "Slash"},
    {KeyCode::caps_lock, "CapsLock"},
    {KeyCode::keypad0, "Keypad0"},
    {KeyCode::keypad1, "Keypad1"},
    {KeyCode::keypad2, "Keypad2"},
    {KeyCode::keypad3, "Keypad3"},
    {KeyCode::keypad4, "Keypad4"},
    {KeyCode::keypad5, "Keypad5"},
    {KeyCode::keypad6, "Keypad6"},
    {KeyCode::keypad7, "Keypad7"},
    {KeyCode::keypad8, "Keypad8"},
    {KeyCode::keypad9, "Keypad9"},
    {KeyCode::keypad_enter, "KeypadEnter"},
    {KeyCode::keypad_plus, "KeypadPlus"},
    {KeyCode::keypad_minus, "KeypadMinus"},
    {KeyCode::keypad_multiply, "KeypadMultiply"},
    {KeyCode::keypad_divide, "KeypadDivide"},
    {KeyCode::keypad_period, "KeypadPeriod"},
    {KeyCode::print_screen, "Print"},
    {KeyCode::pause, "Pause"},
};

// The result views a string literal, so it stays valid for the whole run. Being constexpr lets the
// check below call it at compile time.
constexpr std::string_view KeyName(KeyCode key) {
  for (const auto& [code, name] : kKeyNames)
    if (code == key) return name;
  // Reached for none, for count and for any value outside the enum.
  return "None";
}

// Every key but none has a name, so a script can press any key the game may read.
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(KeyCode::count) - 1);
// The size check alone would pass if one key had two rows and another had none. Finding a name for
// each key rules that out: 99 rows covering 99 keys means exactly one row each.
static_assert([] {
  // Starts at 1 to pass over none, whose name really is "None".
  for (int k = 1; k < static_cast<int>(KeyCode::count); ++k)
    if (KeyName(static_cast<KeyCode>(k)) == "None") return false;
  return true;
}());

// Case does not matter: "space", "Space" and "SPACE" are the same key.
constexpr std::optional<KeyCode> KeyFromName(std::string_view text) {
  // Changes ASCII letters only, whatever the locale, and works at compile time: 'S' is 83, and 83
  // - 65 + 97 gives 115, 's'. Digits pass through unchanged.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [code, name] : kKeyNames) {
    // Equal lengths keep text[i] in range below and stop "F1" from matching "F10".
    if (name.size() != text.size()) continue;
    bool same = true;
    // Testing same in the loop condition ends the comparison at the first differing letter.
    for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == lower(text[i]);
    if (same) return code;
  }
  // Empty text ends up here as well, since no name is empty, and so does "None". ParseLine reports
  // this result as an unknown key.
  return std::nullopt;
}

}  // namespace fp
