#pragma once

#include "engine/core/math.h"
#include "engine/input/bindings.h"
#include "engine/input/input_script.h"
#include "engine/input/key_code.h"

#include <string>
#include <string_view>
#include <vector>

namespace fp {

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};       // pixels, origin bottom-left like Input::mousePosition
  Vector2 deltaPosition{0, 0};  // pixels moved since the previous frame; zero as it begins
  TouchPhase phase = TouchPhase::began;
};

// The player's input as game code sees it, by named axes and buttons (bindings.h) or by raw
// keys, mouse buttons, touches and tilt.
//
// Frames: back ends (sdl_input.h) and tests report device changes with the Set* calls at any
// time; Input::BeginFrame, called by the app once a frame before any game code runs, takes
// them in. Every read gives the state of the last BeginFrame, so it stays the same for the
// whole frame and a change reported mid-frame shows from the next frame on.
//
// Edges: GetKeyDown, GetButtonDown and the like are true for exactly the one frame in which
// the press was taken in. A press and release reported between the same two frames give
// GetKeyDown and GetKeyUp together in that one frame, while GetKey stays false.
//
// Screen positions are pixels with the origin at the bottom-left corner and y up, so the
// top-right corner is (width, height); the GUI's top-left y is height - y.
//
// Unknown axis or button names read as 0 and false, with one warning per name in the log.
class Input {
 public:
  // -1..1, or 0..1 for names with keys in one direction only. Keys move the value towards
  // their target, back to rest once released, and jump to 0 first on reversal where the
  // binding snaps; controller axes and mouse motion pass unsmoothed.
  static float GetAxis(std::string_view name);
  // Keys and buttons give exactly -1, 0 or 1; controller axes their value after the dead zone.
  static float GetAxisRaw(std::string_view name);
  // Held: a bound key or controller button is down, or a bound controller axis (or a scripted
  // axis value) is at least half way.
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();

  // Fingers on the screen this frame, including those lifted since the last frame (phase
  // ended or canceled). While no finger is down the left mouse button acts as finger 0. A tap
  // shorter than a frame shows as began in one frame and ended in the next.
  static int touchCount();
  static Touch GetTouch(int index);

  // Device tilt in g: lying flat with the screen up reads (0, 0, -1); x is to the right and
  // y to the top of the screen in the device's natural orientation. Zero without a sensor.
  static Vector3 acceleration();

  // UI objects a script clicked this frame, by name, for the UI layer to act on.
  static const std::vector<std::string>& ClickedObjects();
  // A script asked the app to stop.
  static bool QuitRequested();

  // Order of work: forget last frame's clicks; apply the script's events due at unscaled_time;
  // take in the key and button changes since the last frame as edges; count this frame's
  // mouse motion and wheel; list the touches, dropping those that ended last frame; step the
  // smoothing of every axis by unscaled_dt.
  static void BeginFrame(float unscaled_dt, double unscaled_time);
  // Everything released and at rest, no script, no warnings remembered, default bindings.
  static void Reset();

  // The keys and controller inputs of every name, as the player has bound them.
  static const std::vector<AxisBinding>& Bindings();
  // Takes the keys and controller inputs of each given binding for the name it carries;
  // smoothing, dead zones and mouse motion stay the defaults'. Unknown names are ignored.
  static void SetBindings(const std::vector<AxisBinding>& bindings);

  // Raw device state, from back ends or tests.
  static void SetKey(KeyCode key, bool down);
  static void SetMouseButton(int button, bool down);
  // Where the pointer is. Motion is reported apart with AddMouseMotion, because in relative
  // mouse mode the pointer stays put while the mouse moves.
  static void SetMousePosition(Vector2 pixels);
  static void AddMouseMotion(Vector2 delta_pixels);  // y up, like positions
  static void AddMouseWheel(float notches);          // away from the player is positive
  static void SetControllerAxis(ControllerAxis axis, float value);  // -1..1, triggers 0..1
  static void SetControllerButton(ControllerButton button, bool down);
  // Releases every controller axis and button, as when the controller is unplugged.
  static void ReleaseController();
  // A finger is down at this position: it begins if it was not down, else it moves.
  static void SetTouch(int finger_id, Vector2 pixels);
  // The finger was lifted, or taken by the system (canceled).
  static void RemoveTouch(int finger_id, bool canceled = false);
  static void SetAcceleration(Vector3 g);

  // Plays this script from the next BeginFrame. Every axis or button the script sets is the
  // script's from then on: device input of that name is ignored until the next SetScript or
  // Reset. An empty script hands everything back to the devices.
  static void SetScript(InputScript script);
  // Adds events to the script being played, for input sources that react to the game as it
  // runs (a driver bot). Names the script already holds stay the script's; events due at or
  // before the next BeginFrame's time are applied by it, in time order and, at equal times,
  // after the events already queued.
  static void AppendScript(InputScript script);
};

}  // namespace fp
