/*
 * Collects device reports and timed script events in one shared state object, then turns them into
 * per-frame values for named axes and buttons. The setters change the live half of that state;
 * BeginFrame plays due script events into it, copies it to the frame half and then resolves each
 * name from its script or its devices. The getters answer from what BeginFrame left behind. The
 * table of bindings lives apart from the state, and the names point into it, so it is edited in
 * place. Nothing here locks, so calls must not overlap across threads.
 */
#include "engine/input/input.h"

#include "engine/core/log.h"
#include "engine/input/bindings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <set>
#include <utility>

namespace fp {
namespace {

constexpr int kKeyCount = static_cast<int>(KeyCode::count);
constexpr int kMouseButtonCount = 5;
constexpr int kPadAxisCount = static_cast<int>(ControllerAxis::count);
constexpr int kPadButtonCount = static_cast<int>(ControllerButton::count);
// How far an analog control must travel to count as a held button.
constexpr float kAnalogPressed = 0.5f;

// A key or button as reported between frames and as taken in by the last BeginFrame. The
// flags remember a press even when it was released again before the frame began.
struct Switch {
  // The first three fields are live and change with every report; the frame_ fields change in
  // Latch, which keeps reads steady in between.
  bool down = false;
  bool pressed = false;
  bool released = false;
  bool frame_held = false;
  bool frame_down = false;
  bool frame_up = false;

  // An edge is noted just on a real change of state, so a key repeated while held does not look
  // like a new press.
  void Set(bool now_down) {
    if (now_down == down) return;  // key repeat and duplicate reports
    down = now_down;
    (now_down ? pressed : released) = true;
  }
  // Clearing the two live edge flags here is what limits an edge to one frame, while down carries
  // over and keeps a held key held.
  void Latch() {
    frame_held = down;
    frame_down = pressed;
    frame_up = released;
    pressed = released = false;
  }
};

// One contact from touch to lift. Two entries can share an id: one lifted and waiting to show its
// last phase, and a new one already down.
struct Finger {
  int id = 0;
  Vector2 position{0, 0};
  Vector2 shown_position{0, 0};  // where the last frame showed it
  bool shown = false;
  bool lifted = false;
  bool canceled = false;
  bool done = false;  // its last phase has been shown
};

// Fingers keep one phase a frame, so one that comes and goes between two frames still shows
// as began and then as ended.
class FingerSet {
 public:
  // A lifted finger is not found by FindDown, so a new touch with the same id gets its own entry
  // instead of reviving the old one.
  void Set(int id, Vector2 position) {
    if (Finger* finger = FindDown(id))
      finger->position = position;
    else
      fingers_.push_back({id, position, position});
  }
  // Marks the finger but leaves it in the list, because Frame still has to show its last phase. An
  // id that is not down is ignored.
  void Lift(int id, bool canceled) {
    if (Finger* finger = FindDown(id)) {
      finger->lifted = true;
      finger->canceled = canceled;
    }
  }
  bool IsDown(int id) { return FindDown(id) != nullptr; }

  // Gives each finger one phase and advances its bookkeeping, so it must run exactly once per
  // frame. A quick tap gives began on the first call and ended on the second, and is gone on the
  // third.
  std::vector<Touch> Frame() {
    // Fingers whose last phase was shown go first; left in, they would be lifted and shown already
    // and would report their end again.
    std::erase_if(fingers_, [](const Finger& finger) { return finger.done; });
    std::vector<Touch> touches;
    for (Finger& finger : fingers_) {
      Touch touch{finger.id, finger.position, finger.position - finger.shown_position,
                  TouchPhase::stationary};
      // This test comes before the one for lifted, so a finger already gone still shows its
      // beginning; its end waits for the next call.
      if (!finger.shown) {
        touch.phase = TouchPhase::began;
        // A finger may have moved before it is first shown: down at (10, 10) and then at (14, 10)
        // would give (4, 0) here without this.
        touch.deltaPosition = {0, 0};
        finger.shown = true;
      } else if (finger.lifted) {
        touch.phase = finger.canceled ? TouchPhase::canceled : TouchPhase::ended;
        finger.done = true;
      } else if (touch.deltaPosition != Vector2(0, 0)) {
        touch.phase = TouchPhase::moved;
      }
      // The next delta is measured from here, so several moves between two frames add up to one.
      finger.shown_position = finger.position;
      touches.push_back(touch);
    }
    return touches;
  }

 private:
  // The pointer leads into the vector and goes stale once a finger is added or erased, so use it
  // at once.
  Finger* FindDown(int id) {
    for (Finger& finger : fingers_)
      if (finger.id == id && !finger.lifted) return &finger;
    return nullptr;
  }

  std::vector<Finger> fingers_;
};

// A name, its smoothing and what the script holds of it.
struct NameState {
  const AxisBinding* binding = nullptr;
  // Kept apart from smoothed, so that a stick or mouse that wins for a while does not disturb the
  // ramp of the keys.
  float key_value = 0;       // smoothed value of keys and buttons
  bool analog_held = false;  // an analog source was past half way last frame
  bool scripted = false;     // the script has taken this name from the devices
  bool script_has_value = false;
  float script_value = 0;
  Switch script_button{};

  float raw = 0;
  float smoothed = 0;
  bool held = false;
  bool down = false;
  bool up = false;
};

// The bindings in force: the defaults with the player's keys and buttons. Same names in the
// same order as the defaults, so the names' pointers into it stay valid for the whole run.
std::vector<AxisBinding>& ActiveBindings() {
  static std::vector<AxisBinding> bindings = DefaultBindings();
  return bindings;
}

std::vector<NameState> MakeNames() {
  std::vector<NameState> names;
  for (const AxisBinding& binding : ActiveBindings()) names.push_back({&binding});
  return names;
}

// The fields down to warned_names are live or last across frames; those after are rebuilt by
// BeginFrame. Script clicks are the exception, going straight into clicked.
struct InputState {
  std::array<Switch, kKeyCount> keys;
  std::array<Switch, kMouseButtonCount> mouse_buttons;
  std::array<Switch, kPadButtonCount> pad_buttons;
  std::array<float, kPadAxisCount> pad_axes{};

  Vector2 mouse_position{0, 0};
  Vector2 mouse_motion{0, 0};
  float mouse_wheel = 0;
  Vector3 acceleration{0, 0, 0};
  FingerSet fingers;
  // The touch made from the left mouse button has a set of its own, so its id 0 cannot mix with a
  // real finger 0.
  FingerSet mouse_finger;

  std::vector<NameState> names = MakeNames();
  std::vector<InputEvent> script;
  std::size_t next_event = 0;
  bool quit = false;
  std::set<std::string, std::less<>> warned_names;

  // As taken in by the last BeginFrame.
  Vector2 frame_mouse_position{0, 0};
  Vector2 frame_mouse_motion{0, 0};
  float frame_mouse_wheel = 0;
  Vector3 frame_acceleration{0, 0, 0};
  std::vector<Touch> touches;
  std::vector<std::string> clicked;
};

InputState& State() {
  static InputState state;
  return state;
}

// Compares names exactly, one after another. The insert succeeds just the first time a name is
// missing, which limits the log to one warning until Reset empties the set.
NameState* FindName(std::string_view name) {
  for (NameState& state : State().names)
    if (state.binding->name == name) return &state;
  if (State().warned_names.insert(std::string(name)).second)
    Log::Warning("input: no axis or button is named \"" + std::string(name) + "\"");
  return nullptr;
}

// Null for index 0 and for codes outside the array; the key getters turn that into false. SetKey
// refuses the same codes.
const Switch* KeySwitch(KeyCode key) {
  int index = static_cast<int>(key);
  if (index <= 0 || index >= kKeyCount) return nullptr;
  return &State().keys[index];
}

const Switch* MouseSwitch(int button) {
  if (button < 0 || button >= kMouseButtonCount) return nullptr;
  return &State().mouse_buttons[button];
}

// Lands exactly on the target once it is within one step, so a value never overshoots or hovers
// around it: 0.98 towards 1 with a step of 0.05 gives 1.
float MoveTowards(float value, float target, float max_step) {
  if (std::abs(target - value) <= max_step) return target;
  return value + std::copysign(max_step, target - value);
}

// The part of a travel beyond the dead zone, stretched back to the full range so a stick
// still reaches 1.
float ApplyDeadZone(float value, float dead_zone) {
  // With a dead zone of 0.2, a value of 0.6 is 0.4 beyond it and gives 0.4 / 0.8 = 0.5, while
  // -0.15 gives 0. The test for a dead zone of 1 or more keeps the divisor above zero.
  float beyond = std::abs(value) - dead_zone;
  if (beyond <= 0 || dead_zone >= 1) return 0;
  return std::copysign(std::min(beyond / (1 - dead_zone), 1.0f), value);
}

// The dead zone is taken off before the half is chosen. At -0.6 with a dead zone of 0.2 the whole
// axis reads -0.5, the negative half 0.5 and the positive half 0.
float ReadPadAxis(float value, const ControllerInput& input, float dead_zone) {
  value = ApplyDeadZone(value, dead_zone);
  switch (input.part) {
    case AxisPart::whole:
      return value;
    case AxisPart::positive:
      return std::max(value, 0.0f);
    case AxisPart::negative:
      return std::max(-value, 0.0f);
  }
  return 0;
}

// The source furthest from rest wins, the first on a tie.
float Furthest(float a, float b) {
  return std::abs(b) > std::abs(a) ? b : a;
}

// At a rate of 3 and 60 frames a second a step is 0.05, so full travel takes 20 frames. With snap,
// going from 0.4 towards -1 starts again at 0 and reads -0.05 after the first step. A rate of 1000
// covers full travel in any frame of a millisecond or more.
float StepKeyValue(float value, float target, const AxisBinding& binding, float dt) {
  if (target == 0) return MoveTowards(value, 0, binding.gravity * dt);
  if (binding.snap && value * target < 0) value = 0;
  return MoveTowards(value, target, binding.sensitivity * dt);
}

// What the keys, buttons and analog controls of one name say this frame.
struct Sources {
  float target = 0;  // -1, 0 or 1 from keys and buttons
  bool held = false;
  bool down = false;
  bool up = false;
  float analog = 0;  // controller axes or a scripted value; counts as a button past half way
  float mouse = 0;   // never a button
};

// A scripted button goes in as a key would and is smoothed by the binding's rates. A scripted axis
// value goes in as analog, so it passes unsmoothed and without a dead zone.
Sources ReadScript(const NameState& name) {
  Sources sources;
  const Switch& button = name.script_button;
  sources.target = button.frame_held ? 1.0f : 0.0f;
  sources.held = button.frame_held;
  sources.down = button.frame_down;
  sources.up = button.frame_up;
  sources.analog = name.script_has_value ? name.script_value : 0;
  return sources;
}

// Merges all sources of one name. The key codes in a binding index the array directly, so they
// must be valid codes below kKeyCount.
Sources ReadDevices(const AxisBinding& binding) {
  const InputState& s = State();
  Sources sources;
  bool positive = false;
  bool negative = false;
  // Edges are gathered per key, so pressing a second key of the same name while the first is held
  // gives another down, and releasing one gives an up while the name is still held.
  auto take = [&](const Switch& sw, bool& direction) {
    direction = direction || sw.frame_held;
    sources.down = sources.down || sw.frame_down;
    sources.up = sources.up || sw.frame_up;
  };
  for (KeyCode key : binding.positive) take(s.keys[static_cast<int>(key)], positive);
  for (KeyCode key : binding.negative) take(s.keys[static_cast<int>(key)], negative);
  for (const ControllerInput& input : binding.controller) {
    if (input.kind == ControllerInput::Kind::button) {
      take(s.pad_buttons[static_cast<int>(input.button)], positive);
    } else {
      float value = s.pad_axes[static_cast<int>(input.axis)];
      sources.analog = Furthest(sources.analog, ReadPadAxis(value, input, binding.dead_zone));
    }
  }
  // Keys of both directions held together cancel to 0, yet the name still counts as held.
  sources.target = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
  sources.held = positive || negative;
  // For a mouse axis the sensitivity is a plain scale with no limit: 30 pixels at 0.1 give 3. The
  // motion is already a per-frame amount, so dt plays no part.
  switch (binding.mouse) {
    case MouseMotion::none:
      break;
    case MouseMotion::x:
      sources.mouse = s.frame_mouse_motion.x * binding.sensitivity;
      break;
    case MouseMotion::y:
      sources.mouse = s.frame_mouse_motion.y * binding.sensitivity;
      break;
    case MouseMotion::wheel:
      sources.mouse = s.frame_mouse_wheel * binding.sensitivity;
      break;
  }
  return sources;
}

// Relies on the frame_ fields being latched first. On equal distance from rest keys win over
// analog, and analog over the mouse.
void UpdateName(NameState& name, float dt) {
  const AxisBinding& binding = *name.binding;
  Sources sources = name.scripted ? ReadScript(name) : ReadDevices(binding);
  // Steps even when another source wins. On the first frame of a key at rate 3, with a stick at
  // -0.5, raw reads 1 from the key, but smoothed reads -0.5 because the key has only reached 0.05.
  name.key_value = StepKeyValue(name.key_value, sources.target, binding, dt);
  name.raw = Furthest(Furthest(sources.target, sources.analog), sources.mouse);
  name.smoothed = Furthest(Furthest(name.key_value, sources.analog), sources.mouse);
  bool analog_held = std::abs(sources.analog) >= kAnalogPressed;
  name.held = sources.held || analog_held;
  // An analog control has no edges of its own, so they come from comparing with last frame. The
  // stored analog_held must be replaced after both comparisons.
  name.down = sources.down || (analog_held && !name.analog_held);
  name.up = sources.up || (!analog_held && name.analog_held);
  name.analog_held = analog_held;
}

// Axis and button events claim their name for the script. Key and touch events go through the same
// setters as the devices and claim nothing.
void ApplyEvent(const InputEvent& event) {
  InputState& s = State();
  switch (event.type) {
    case InputEventType::axis:
    case InputEventType::button_down:
    case InputEventType::button_up: {
      NameState* name = FindName(event.name);
      if (!name) return;
      name->scripted = true;
      if (event.type == InputEventType::axis) {
        name->script_has_value = true;
        name->script_value = event.value;
      } else {
        name->script_button.Set(event.type == InputEventType::button_down);
      }
      return;
    }
    case InputEventType::key:
      Input::SetKey(event.key, event.down);
      return;
    case InputEventType::touch:
      switch (event.phase) {
        case TouchPhase::began:
        case TouchPhase::moved:
        case TouchPhase::stationary:
          Input::SetTouch(event.finger, event.position);
          return;
        case TouchPhase::ended:
          // The last position is recorded before the lift. Without the check, an end for a finger
          // that is not down would start a new touch.
          if (s.fingers.IsDown(event.finger)) Input::SetTouch(event.finger, event.position);
          Input::RemoveTouch(event.finger);
          return;
        case TouchPhase::canceled:
          Input::RemoveTouch(event.finger, true);
          return;
      }
      return;
    case InputEventType::click:
      // Goes straight into the frame's list, which BeginFrame has emptied just before it plays
      // events.
      s.clicked.push_back(event.name);
      return;
    case InputEventType::tilt:
      s.acceleration = event.tilt;
      return;
    case InputEventType::quit:
      // Stays set through later frames and scripts until Reset.
      s.quit = true;
      return;
  }
}

}  // namespace

float Input::GetAxis(std::string_view name) {
  const NameState* state = FindName(name);
  return state ? state->smoothed : 0;
}

float Input::GetAxisRaw(std::string_view name) {
  const NameState* state = FindName(name);
  return state ? state->raw : 0;
}

bool Input::GetButton(std::string_view name) {
  const NameState* state = FindName(name);
  return state && state->held;
}

bool Input::GetButtonDown(std::string_view name) {
  const NameState* state = FindName(name);
  return state && state->down;
}

bool Input::GetButtonUp(std::string_view name) {
  const NameState* state = FindName(name);
  return state && state->up;
}

bool Input::GetKey(KeyCode key) {
  const Switch* sw = KeySwitch(key);
  return sw && sw->frame_held;
}

bool Input::GetKeyDown(KeyCode key) {
  const Switch* sw = KeySwitch(key);
  return sw && sw->frame_down;
}

bool Input::GetKeyUp(KeyCode key) {
  const Switch* sw = KeySwitch(key);
  return sw && sw->frame_up;
}

bool Input::GetMouseButton(int button) {
  const Switch* sw = MouseSwitch(button);
  return sw && sw->frame_held;
}

bool Input::GetMouseButtonDown(int button) {
  const Switch* sw = MouseSwitch(button);
  return sw && sw->frame_down;
}

bool Input::GetMouseButtonUp(int button) {
  const Switch* sw = MouseSwitch(button);
  return sw && sw->frame_up;
}

Vector2 Input::mousePosition() {
  return State().frame_mouse_position;
}

int Input::touchCount() {
  return static_cast<int>(State().touches.size());
}

// A bad index logs a warning on each call and returns a touch with finger id -1, so callers should
// stay below touchCount of the same frame.
Touch Input::GetTouch(int index) {
  const std::vector<Touch>& touches = State().touches;
  if (index < 0 || index >= static_cast<int>(touches.size())) {
    Log::Warning("input: no touch " + std::to_string(index) + " of " +
                 std::to_string(touches.size()));
    return Touch{-1, {0, 0}, {0, 0}, TouchPhase::canceled};
  }
  return touches[index];
}

Vector3 Input::acceleration() {
  return State().frame_acceleration;
}

// The reference stays valid, but the next BeginFrame empties the list, so copy any names needed
// for longer.
const std::vector<std::string>& Input::ClickedObjects() {
  return State().clicked;
}

bool Input::QuitRequested() {
  return State().quit;
}

void Input::BeginFrame(float unscaled_dt, double unscaled_time) {
  InputState& s = State();
  s.clicked.clear();
  // The script is sorted by time, so the loop can stop at the first event that is not yet due.
  // Events are played before the latching below and so show in this very frame; one due at exactly
  // unscaled_time is included.
  while (s.next_event < s.script.size() && s.script[s.next_event].time <= unscaled_time)
    ApplyEvent(s.script[s.next_event++]);

  // All switches must be latched before UpdateName runs, since it reads their frame_ flags.
  for (Switch& key : s.keys) key.Latch();
  for (Switch& button : s.mouse_buttons) button.Latch();
  for (Switch& button : s.pad_buttons) button.Latch();
  for (NameState& name : s.names) name.script_button.Latch();

  s.frame_mouse_position = s.mouse_position;
  // Motion and wheel are sums since the last frame, so they are taken and zeroed; otherwise one
  // movement would count again every frame. Position and tilt are states and are just copied.
  s.frame_mouse_motion = std::exchange(s.mouse_motion, Vector2(0, 0));
  s.frame_mouse_wheel = std::exchange(s.mouse_wheel, 0.0f);
  s.frame_acceleration = s.acceleration;

  s.touches = s.fingers.Frame();
  // The mouse finger is advanced even when real fingers hide it, so its phases do not pile up and
  // appear late once the screen is free.
  std::vector<Touch> mouse_touches = s.mouse_finger.Frame();
  if (s.touches.empty()) s.touches = std::move(mouse_touches);

  // A negative step would keep MoveTowards from settling on its target, so time running backwards
  // counts as none.
  float dt = std::max(unscaled_dt, 0.0f);
  for (NameState& name : s.names) UpdateName(name, dt);
}

// The bindings lie outside InputState and need restoring on their own. The new state's names point
// into the same table, which keeps its place.
void Input::Reset() {
  SetBindings(DefaultBindings());
  State() = InputState{};
}

// Copies into the existing entries without adding or removing any, since every NameState points at
// one. Names not given keep their present keys, and if a name is given twice the later one wins.
void Input::SetBindings(const std::vector<AxisBinding>& bindings) {
  for (const AxisBinding& given : bindings) {
    for (AxisBinding& active : ActiveBindings()) {
      if (active.name != given.name) continue;
      active.positive = given.positive;
      active.negative = given.negative;
      active.controller = given.controller;
    }
  }
}

const std::vector<AxisBinding>& Input::Bindings() {
  return ActiveBindings();
}

void Input::SetKey(KeyCode key, bool down) {
  int index = static_cast<int>(key);
  if (index <= 0 || index >= kKeyCount) return;
  State().keys[index].Set(down);
}

void Input::SetMouseButton(int button, bool down) {
  InputState& s = State();
  if (button < 0 || button >= kMouseButtonCount) return;
  s.mouse_buttons[button].Set(down);
  if (button != 0) return;
  if (down)
    s.mouse_finger.Set(0, s.mouse_position);
  else
    s.mouse_finger.Lift(0, false);
}

void Input::SetMousePosition(Vector2 pixels) {
  InputState& s = State();
  s.mouse_position = pixels;
  // Without this check, moving the pointer with no button down would begin a touch.
  if (s.mouse_finger.IsDown(0)) s.mouse_finger.Set(0, pixels);
}

void Input::AddMouseMotion(Vector2 delta_pixels) {
  State().mouse_motion += delta_pixels;
}

void Input::AddMouseWheel(float notches) {
  State().mouse_wheel += notches;
}

// A value that is not finite is dropped and the last good one kept, because clamp would let NaN
// through into the axis.
void Input::SetControllerAxis(ControllerAxis axis, float value) {
  int index = static_cast<int>(axis);
  if (index < 0 || index >= kPadAxisCount || !std::isfinite(value)) return;
  State().pad_axes[index] = std::clamp(value, -1.0f, 1.0f);
}

void Input::SetControllerButton(ControllerButton button, bool down) {
  int index = static_cast<int>(button);
  if (index < 0 || index >= kPadButtonCount) return;
  State().pad_buttons[index].Set(down);
}

// The buttons go through Set, so those that were down give an up edge next frame; an axis past
// half way gives one too, when UpdateName sees it back at rest.
void Input::ReleaseController() {
  InputState& s = State();
  s.pad_axes.fill(0);
  for (Switch& button : s.pad_buttons) button.Set(false);
}

void Input::SetTouch(int finger_id, Vector2 pixels) {
  State().fingers.Set(finger_id, pixels);
}

void Input::RemoveTouch(int finger_id, bool canceled) {
  State().fingers.Lift(finger_id, canceled);
}

void Input::SetAcceleration(Vector3 g) {
  State().acceleration = g;
}

// Replaces the script and frees the names it held. A scripted button still down is cleared without
// an up edge, and its smoothed value then eases back at the binding's gravity. Keys, touches and
// tilt set by the old script stay until reported anew.
void Input::SetScript(InputScript script) {
  InputState& s = State();
  s.script = std::move(script).TakeEvents();
  // The stable sort keeps events of equal time in the order they were given, so a press and
  // release at the same moment stay in sequence.
  std::stable_sort(s.script.begin(), s.script.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
  s.next_event = 0;
  for (NameState& name : s.names) {
    name.scripted = false;
    name.script_has_value = false;
    name.script_value = 0;
    name.script_button = {};
  }
}

void Input::AppendScript(InputScript script) {
  InputState& s = State();
  // Played events are dropped, so a source that appends every frame keeps the list short.
  s.script.erase(s.script.begin(), s.script.begin() + static_cast<std::ptrdiff_t>(s.next_event));
  s.next_event = 0;
  // A count rather than an iterator, because the pushes below may move the vector's storage.
  const auto queued = static_cast<std::ptrdiff_t>(s.script.size());
  for (InputEvent& event : std::move(script).TakeEvents()) s.script.push_back(std::move(event));
  const auto by_time = [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; };
  // Just the new tail needs sorting, as the queued part is in order. With 1 and 3 queued and 3 and
  // 2 added, the tail becomes 2, 3 and the merge gives 1, 2, 3, 3 with the queued 3 first.
  std::stable_sort(s.script.begin() + queued, s.script.end(), by_time);
  std::inplace_merge(s.script.begin(), s.script.begin() + queued, s.script.end(), by_time);
}

}  // namespace fp
