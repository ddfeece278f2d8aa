/*
 * Translates SDL events and device readings into calls on Input. HandleEvent is the entry for
 * events: small lookup functions turn SDL's key, button and axis codes into the engine's, and a
 * table of finger slots gives each touch a small id. Open and the device events keep the lists of
 * open devices, which are remembered by SDL instance id and looked up again at each use.
 * PollSensors reads tilt separately from the events. Positions are flipped and scaled with the
 * stored window size, so that size has to be current before pointer events are handled.
 */
#include "engine/input/sdl_input.h"

#include "engine/core/log.h"
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace fp {
namespace {

// Adds to the enum's integer value, so the KeyCode values from first onwards must be consecutive
// and in SDL's order. SDL_SCANCODE_C is 2 past SDL_SCANCODE_A and therefore becomes KeyCode::a +
// 2.
KeyCode Offset(KeyCode first, int steps) {
  return static_cast<KeyCode>(static_cast<int>(first) + steps);
}

// clang-format off
KeyCode KeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return Offset(KeyCode::a, code - SDL_SCANCODE_A);
  // SDL counts the digit row from 1 and puts 0 last, as the keys lie.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return Offset(KeyCode::alpha1, code - SDL_SCANCODE_1);
  // The keypad is laid out like the digit row: its 0 comes after its 9 in SDL, so both zeros are
  // left to the switch.
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
    return Offset(KeyCode::keypad1, code - SDL_SCANCODE_KP_1);
  // SDL's F13 does not follow F12 directly, so the range ends here and higher function keys come
  // out as none.
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return Offset(KeyCode::f1, code - SDL_SCANCODE_F1);
  switch (code) {
    case SDL_SCANCODE_0: return KeyCode::alpha0;
    case SDL_SCANCODE_KP_0: return KeyCode::keypad0;
    case SDL_SCANCODE_UP: return KeyCode::up_arrow;
    case SDL_SCANCODE_DOWN: return KeyCode::down_arrow;
    case SDL_SCANCODE_LEFT: return KeyCode::left_arrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::right_arrow;
    case SDL_SCANCODE_SPACE: return KeyCode::space;
    case SDL_SCANCODE_RETURN: return KeyCode::return_key;
    case SDL_SCANCODE_ESCAPE: return KeyCode::escape;
    case SDL_SCANCODE_TAB: return KeyCode::tab;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::backspace;
    case SDL_SCANCODE_DELETE: return KeyCode::delete_key;
    case SDL_SCANCODE_INSERT: return KeyCode::insert;
    case SDL_SCANCODE_HOME: return KeyCode::home;
    case SDL_SCANCODE_END: return KeyCode::end;
    case SDL_SCANCODE_PAGEUP: return KeyCode::page_up;
    case SDL_SCANCODE_PAGEDOWN: return KeyCode::page_down;
    case SDL_SCANCODE_LSHIFT: return KeyCode::left_shift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::right_shift;
    case SDL_SCANCODE_LCTRL: return KeyCode::left_control;
    case SDL_SCANCODE_RCTRL: return KeyCode::right_control;
    case SDL_SCANCODE_LALT: return KeyCode::left_alt;
    case SDL_SCANCODE_RALT: return KeyCode::right_alt;
    case SDL_SCANCODE_MINUS: return KeyCode::minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::equals;
    case SDL_SCANCODE_LEFTBRACKET: return KeyCode::left_bracket;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::right_bracket;
    case SDL_SCANCODE_BACKSLASH: return KeyCode::backslash;
    case SDL_SCANCODE_SEMICOLON: return KeyCode::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyCode::quote;
    case SDL_SCANCODE_GRAVE: return KeyCode::back_quote;
    case SDL_SCANCODE_COMMA: return KeyCode::comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::period;
    case SDL_SCANCODE_SLASH: return KeyCode::slash;
    case SDL_SCANCODE_CAPSLOCK: return KeyCode::caps_lock;
    case SDL_SCANCODE_KP_ENTER: return KeyCode::keypad_enter;
    case SDL_SCANCODE_KP_PLUS: return KeyCode::keypad_plus;
    case SDL_SCANCODE_KP_MINUS: return KeyCode::keypad_minus;
    case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::keypad_multiply;
    case SDL_SCANCODE_KP_DIVIDE: return KeyCode::keypad_divide;
    case SDL_SCANCODE_KP_PERIOD: return KeyCode::keypad_period;
    case SDL_SCANCODE_PRINTSCREEN: return KeyCode::print_screen;
    case SDL_SCANCODE_PAUSE: return KeyCode::pause;
    default: return KeyCode::none;
  }
}

// -1 where SDL's button has no place in Input.
int MouseButtonIndex(Uint8 button) {
  // SDL numbers the middle button 2 and the right one 3, while Input has right as 1 and middle as
  // 2, so subtracting one would swap them.
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Writes out only when it returns true. The caller passes an uninitialised variable and must test
// the result before using it.
bool ControllerAxisFromSdl(Uint8 axis, ControllerAxis& out) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: out = ControllerAxis::left_x; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: out = ControllerAxis::left_y; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: out = ControllerAxis::right_x; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: out = ControllerAxis::right_y; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = ControllerAxis::left_trigger; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = ControllerAxis::right_trigger; return true;
    default: return false;
  }
}

// Has the same contract as ControllerAxisFromSdl: out stays untouched on false, and the caller
// then drops the event.
bool ControllerButtonFromSdl(Uint8 button, ControllerButton& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: out = ControllerButton::a; return true;
    case SDL_CONTROLLER_BUTTON_B: out = ControllerButton::b; return true;
    case SDL_CONTROLLER_BUTTON_X: out = ControllerButton::x; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = ControllerButton::y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = ControllerButton::back; return true;
    case SDL_CONTROLLER_BUTTON_GUIDE: out = ControllerButton::guide; return true;
    case SDL_CONTROLLER_BUTTON_START: out = ControllerButton::start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = ControllerButton::left_stick; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = ControllerButton::right_stick; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = ControllerButton::left_shoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = ControllerButton::right_shoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = ControllerButton::dpad_up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = ControllerButton::dpad_down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = ControllerButton::dpad_left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = ControllerButton::dpad_right; return true;
    default: return false;
  }
}

// clang-format on

// SDL's sticks read y positive pulled towards the player; Input's are positive pushed away.
float ControllerAxisValue(ControllerAxis axis, Sint16 value) {
  // A Sint16 reaches one step further down than up: -32768 / 32767 is just below -1, so it is
  // clamped to -1.
  float unit = std::max(static_cast<float>(value) / 32767.0f, -1.0f);
  bool stick_y = axis == ControllerAxis::left_y || axis == ControllerAxis::right_y;
  // A left stick pushed fully away reads -32768, is clamped to -1 and returned as 1. Triggers and
  // x axes keep their sign.
  return stick_y ? -unit : unit;
}

}  // namespace

// Input may already be gone when this runs at exit, so it is left alone here.
SdlInput::~SdlInput() {
  CloseDevices();
}

// Shared by Close and the destructor, so it must touch only SDL and this object's own fields. The
// ids are forgotten at the end, which makes a second call harmless.
void SdlInput::CloseDevices() {
  // After SDL_Quit the devices are closed and the ids stale.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
    for (std::int32_t id : controllers_)
      if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(id))
        SDL_GameControllerClose(controller);
  controllers_.clear();
  if (accelerometer_ >= 0 && SDL_WasInit(SDL_INIT_SENSOR))
    if (SDL_Sensor* sensor = SDL_SensorFromInstanceID(accelerometer_)) SDL_SensorClose(sensor);
  // With -1, PollSensors returns early and a later Open searches for a sensor again.
  accelerometer_ = -1;
}

// Can be called again: controllers already held are skipped in OpenController, and a held
// accelerometer ends the second half early. Controllers and sensors are checked separately, so one
// subsystem works without the other.
void SdlInput::Open() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      if (SDL_IsGameController(index)) OpenController(index);
  } else {
    Log::Info("input: no game controllers, SDL_INIT_GAMECONTROLLER was not initialised");
  }

  if (!SDL_WasInit(SDL_INIT_SENSOR) || accelerometer_ >= 0) return;
  for (int index = 0; index < SDL_NumSensors(); ++index) {
    // Other kinds, such as gyroscopes, are passed over. An accelerometer that fails to open is
    // logged and the search goes on; the first that opens ends it.
    if (SDL_SensorGetDeviceType(index) != SDL_SENSOR_ACCEL) continue;
    if (SDL_Sensor* sensor = SDL_SensorOpen(index)) {
      accelerometer_ = SDL_SensorGetInstanceID(sensor);
      const char* name = SDL_SensorGetName(sensor);
      Log::Info(std::string("input: accelerometer ") + (name ? name : "(unnamed)"));
      return;
    }
    Log::Warning(std::string("input: cannot open the accelerometer: ") + SDL_GetError());
  }
}

// Takes a device index, which is good only until the set of devices changes, and stores the
// lasting instance id instead. SDL counts opens of the same controller, so a second open would
// need a second close; the check for a known id prevents that.
void SdlInput::OpenController(int device_index) {
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  // SDL also reports the controllers that were connected at start, which Open took already.
  if (id < 0 || std::find(controllers_.begin(), controllers_.end(), id) != controllers_.end())
    return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) {
    Log::Warning(std::string("input: cannot open a game controller: ") + SDL_GetError());
    return;
  }
  controllers_.push_back(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
  // SDL may return null for the name, which must not reach a std::string.
  const char* name = SDL_GameControllerName(controller);
  Log::Info(std::string("input: game controller ") + (name ? name : "(unnamed)"));
}

void SdlInput::CloseController(std::int32_t instance_id) {
  auto found = std::find(controllers_.begin(), controllers_.end(), instance_id);
  // An id that was never opened here leaves before ReleaseController, so it cannot disturb what
  // Input holds.
  if (found == controllers_.end()) return;
  if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(instance_id))
    SDL_GameControllerClose(controller);
  controllers_.erase(found);
  // A trigger held as the cable came out must not keep the throttle open.
  Input::ReleaseController();
  Log::Info("input: game controller removed");
}

// The id is the slot's index, so slots are reused but not erased while touches are tracked. With
// fingers A and B as 0 and 1, lifting A frees 0; the next finger C takes 0 while B stays 1.
int SdlInput::FingerId(std::int64_t device, std::int64_t finger, bool allocate) {
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].used && fingers_[i].device == device && fingers_[i].finger == finger)
      return static_cast<int>(i);
  if (!allocate) return -1;
  auto free_slot = std::find_if(fingers_.begin(), fingers_.end(),
                                [](const FingerSlot& slot) { return !slot.used; });
  // Growing the vector may move its storage, so the iterator is taken afresh from insert.
  if (free_slot == fingers_.end()) free_slot = fingers_.insert(fingers_.end(), FingerSlot{});
  *free_slot = {true, device, finger};
  return static_cast<int>(free_slot - fingers_.begin());
}

void SdlInput::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // SDL repeats key-down events while a key is held; only the real press and release go on.
      if (event.key.repeat) return;
      Input::SetKey(KeyFromScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
      return;

    case SDL_MOUSEMOTION:
      // SDL counts y down from the top edge, Input up from the bottom: in a window 720 high, y =
      // 20 becomes 700.
      Input::SetMousePosition(
          {static_cast<float>(event.motion.x), static_cast<float>(height_ - event.motion.y)});
      // A movement has no origin, so its y only changes sign.
      Input::AddMouseMotion(
          {static_cast<float>(event.motion.xrel), static_cast<float>(-event.motion.yrel)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = MouseButtonIndex(event.button.button);
      if (button < 0) return;
      // The position goes first, so that the click already has its own place when the button
      // changes.
      Input::SetMousePosition(
          {static_cast<float>(event.button.x), static_cast<float>(height_ - event.button.y)});
      Input::SetMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      float notches = event.wheel.preciseY;
      // With flipped scrolling SDL reports the opposite sign; negating gives the same direction
      // for both settings.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      Input::AddMouseWheel(notches);
      return;
    }

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const SDL_TouchFingerEvent& touch = event.tfinger;
      // A finger that was down before the window saw it starts with its first motion.
      int id = FingerId(touch.touchId, touch.fingerId, event.type != SDL_FINGERUP);
      if (id < 0) return;
      // Touch positions are fractions of the window: (0.25, 0.25) in 1280 x 720 becomes (320,
      // 540).
      Input::SetTouch(
          id, {touch.x * static_cast<float>(width_), (1 - touch.y) * static_cast<float>(height_)});
      // The last position has been set by now. The slot is freed only after Input has dropped the
      // id, and it stays in the vector so that other fingers keep theirs.
      if (event.type == SDL_FINGERUP) {
        Input::RemoveTouch(id);
        fingers_[id].used = false;
      }
      return;
    }

    case SDL_CONTROLLERDEVICEADDED:
      // Here SDL's which is a device index; in the removal event below it is an instance id.
      OpenController(event.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(event.cdevice.which);
      return;
    case SDL_CONTROLLERAXISMOTION: {
      ControllerAxis axis;
      if (ControllerAxisFromSdl(event.caxis.axis, axis))
        Input::SetControllerAxis(axis, ControllerAxisValue(axis, event.caxis.value));
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      ControllerButton button;
      if (ControllerButtonFromSdl(event.cbutton.button, button))
        Input::SetControllerButton(button, event.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    }

    case SDL_WINDOWEVENT:
      // SDL sends this event for size changes made by the user and by the program alike.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        SetWindowSize(event.window.data1, event.window.data2);
      return;
    default:
      return;
  }
}

// Lying flat at rest, the sensor reads about (0, 9.80665, 0), which becomes (0, -1, 0). If the
// sensor is gone or the read fails, Input keeps its previous value.
void SdlInput::PollSensors() {
  if (accelerometer_ < 0) return;
  SDL_Sensor* sensor = SDL_SensorFromInstanceID(accelerometer_);
  float data[3];
  if (!sensor || SDL_SensorGetData(sensor, data, 3) != 0) return;
  // SDL measures the push that holds the device up, in m/s^2; Input wants gravity in g.
  Input::SetAcceleration(Vector3(data[0], data[1], data[2]) * (-1.0f / SDL_STANDARD_GRAVITY));
}

// Unlike the destructor, this calls Input, which must still exist. The slots are cleared last
// because their indices are the touch ids to remove.
void SdlInput::Close() {
  CloseDevices();
  Input::ReleaseController();
  Input::SetAcceleration({0, 0, 0});
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].used) Input::RemoveTouch(static_cast<int>(i), true);
  fingers_.clear();
}

void SdlInput::SetWindowSize(int width, int height) {
  // Zero or negative sizes become 1, so touches are never scaled by zero.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

}  // namespace fp
