#pragma once

#include <cstdint>

namespace fp {

// The engine's clock, read by game code as Time::deltaTime and friends.
// The app writes it at the start of every frame and around every fixed step;
// inside FixedUpdate, deltaTime reads as the fixed step and time as fixedTime.
struct Time {
  static inline float deltaTime = 0;           // scaled frame time, s
  static inline float unscaledDeltaTime = 0;   // real frame time after the cap, s
  static inline float fixedDeltaTime = 0.02f;  // physics step length, s; game code may change it
  static inline float time = 0;                // scaled time since the app started, s
  static inline double timeAsDouble = 0;
  static inline float unscaledTime = 0;
  static inline double unscaledTimeAsDouble = 0;
  static inline float fixedTime = 0;  // time at the start of the current fixed step, s
  static inline double fixedTimeAsDouble = 0;
  static inline float timeScale = 1;
  // A frame longer than this counts as this long, so a stall (a debugger, a slow
  // load) does not make the game jump. Half a second still passes through whole.
  static inline float maximumDeltaTime = 0.5f;
  static inline int64_t frameCount = 0;  // frames begun since the app started
  static inline bool inFixedTimeStep = false;

  static void Reset();
  // Starts frame `frameCount + 1` with the given real frame time.
  static void BeginFrame(float real_frame_time);
};

// Turns scaled frame time into whole physics steps. Time that does not fill a
// step is carried to the next frame; a frame never runs more steps than its
// capped length needs, so a stalled frame cannot start a spiral of catch-up.
class FixedStepClock {
 public:
  // Adds `scaled_dt` and returns the number of steps of `step` to run now.
  int Advance(double scaled_dt, double step, double max_frame_time);
  double carried() const { return carried_; }
  void Reset() { carried_ = 0; }

 private:
  double carried_ = 0;
};

}  // namespace fp
