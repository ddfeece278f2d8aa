#include "engine/input/bindings.h"

namespace fp {
namespace {

using K = KeyCode;
using A = ControllerAxis;
using B = ControllerButton;
using P = AxisPart;

constexpr ControllerInput Pad(ControllerAxis axis, AxisPart part = AxisPart::whole) {
  return {ControllerInput::Kind::axis, axis, part, ControllerButton::a};
}
constexpr ControllerInput Pad(ControllerButton button) {
  return {ControllerInput::Kind::button, ControllerAxis::left_x, AxisPart::whole, button};
}

// A key takes a third of a second to bring a pedal or the steering to full travel and as
// long to let it go again.
constexpr float kPedal = 3;
// Buttons read as on or off at once.
constexpr float kInstant = 1000;
// Worn sticks rest up to a fifth of their travel off centre; triggers rest nearer zero.
constexpr float kStickDeadZone = 0.2f;
constexpr float kTriggerDeadZone = 0.1f;
// Mouse motion in axis units per pixel and per wheel notch.
constexpr float kMouseScale = 0.1f;

}  // namespace

// The controls of the game. Keys are by position, so the letters are those of a US keyboard.
// A name with no numbers after its controls reads as a button: on and off at once.
const std::vector<AxisBinding>& DefaultBindings() {
  // clang-format off
  static const std::vector<AxisBinding> table = {
    // name              keys towards +1         keys towards -1        controller
    //                   gravity   sensitivity  dead zone         snap   mouse
    {"Throttle",         {K::up_arrow, K::w},    {},                    {Pad(A::right_trigger)},
                         kPedal,   kPedal,      kTriggerDeadZone, false},
    {"Brake",            {K::down_arrow, K::s},  {},                    {Pad(B::left_shoulder)},
                         kPedal,   kPedal,      kTriggerDeadZone, false},
    {"Horizontal",       {K::right_arrow, K::d}, {K::left_arrow, K::a}, {Pad(A::left_x)},
                         kPedal,   kPedal,      kStickDeadZone,   true},
    // The clutch pedal on keys: one raises it while held, one lowers it, one holds it on the
    // floor for a shift. The pedal stays where the keys leave it.
    {"Clutch",           {K::c},                 {},                    {},
                         kPedal,   kPedal,      0,                false},
    {"ClutchLower",      {K::x},                 {},                    {},
                         kPedal,   kPedal,      0,                false},
    {"ClutchDip",        {K::left_shift},        {},                    {}},
    // The mouse wheel moves the pedal a step per notch.
    {"ClutchWheel",      {},                     {},                    {},
                         kInstant, 1,           0,                false, MouseMotion::wheel},
    // The analog clutch pedal: how far the left trigger is squeezed is how far the pedal is up,
    // so the trigger works like the throttle's and no other action reads it.
    {"ClutchJoystick",   {},                     {},                    {Pad(A::left_trigger)},
                         kPedal,   kPedal,      kTriggerDeadZone, false},
    {"Handbrake",        {K::space},             {},                    {Pad(B::b)}},
    {"ShiftUp",          {K::e, K::page_up},     {},                    {Pad(B::y),
                                                                         Pad(B::right_shoulder)}},
    {"ShiftDown",        {K::q, K::page_down},   {},                    {Pad(B::x)}},
    {"StartEngine",      {K::return_key, K::i},  {},                    {Pad(B::dpad_up)}},
    // Back in the menus, the pause card on the track.
    {"Cancel",           {K::escape},            {},                    {Pad(B::back),
                                                                         Pad(B::start)}},
    // The H-pattern gear lever.
    {"reverse",          {K::r}},
    {"neutral",          {K::n}},
    {"first",            {K::alpha1}},
    {"second",           {K::alpha2}},
    {"third",            {K::alpha3}},
    {"fourth",           {K::alpha4}},
    {"fifth",            {K::alpha5}},
    {"sixth",            {K::alpha6}},
    // Looking around with the mouse or the right stick.
    {"Mouse X",          {},                     {},                    {Pad(A::right_x)},
                         kInstant, kMouseScale, kStickDeadZone,   false, MouseMotion::x},
    {"Mouse Y",          {},                     {},                    {Pad(A::right_y)},
                         kInstant, kMouseScale, kStickDeadZone,   false, MouseMotion::y},
    // The orbit camera's distance; the wheel itself belongs to the clutch pedal.
    {"Mouse ScrollWheel", {K::equals},           {K::minus},            {},
                         kInstant, kInstant,    0,                false},
  };
  // clang-format on
  return table;
}

const AxisBinding* FindDefaultBinding(std::string_view name) {
  for (const AxisBinding& binding : DefaultBindings())
    if (binding.name == name) return &binding;
  return nullptr;
}

}  // namespace fp
