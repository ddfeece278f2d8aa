#pragma once

#include "engine/input/key_code.h"

#include <string>
#include <string_view>
#include <vector>

namespace fp {

// Which part of a controller axis drives a binding. A half reads 0 at rest and 1 at full
// travel in its direction, so a stick pulled down can act as a pedal.
enum class AxisPart { whole, positive, negative };

// Mouse movement that feeds an axis, counted over one frame.
enum class MouseMotion { none, x, y, wheel };

// One control on a game controller: an axis (or half of one) or a button.
struct ControllerInput {
  enum class Kind { axis, button };
  Kind kind = Kind::button;
  ControllerAxis axis = ControllerAxis::left_x;
  AxisPart part = AxisPart::whole;
  ControllerButton button = ControllerButton::a;
};

// A named axis or button the game reads. Every name is both: GetAxis gives its value and
// GetButton says whether it is held.
//
// Held keys and controller buttons give a target of -1, 0 or 1; GetAxis moves towards it at
// `sensitivity` per second and back to rest at `gravity` per second. Controller axes and mouse
// motion are read as they are, without smoothing. Where several sources are active the one
// furthest from rest wins.
struct AxisBinding {
  std::string name{};
  std::vector<KeyCode> positive{};            // keys that push towards +1
  std::vector<KeyCode> negative{};            // keys that push towards -1
  std::vector<ControllerInput> controller{};  // buttons push towards +1
  float gravity = 1000;                       // per second, back to rest once no key is held
  float sensitivity = 1000;                   // per second towards a held key; for mouse motion,
                                              // axis units per pixel or per wheel notch
  float dead_zone = 0;                        // of controller axis travel, read as rest
  bool snap = false;                          // a key of the other direction first drops to 0
  MouseMotion mouse = MouseMotion::none;
};

// Every name the game reads, in the order of the table in bindings.cpp.
const std::vector<AxisBinding>& DefaultBindings();

// Null when no default binding has this name; names are case-sensitive.
const AxisBinding* FindDefaultBinding(std::string_view name);

}  // namespace fp
