#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"

#include <functional>
#include <string>

namespace fp {

class Controller;
class GameObject;

// Plays a recorded pull in the track scene it was pulled in. Once the pull's start-up has
// placed the track, the vehicle and the sled, the viewer parks the simulation (the pull, the
// vehicle's physics and driver input, the sled) and poses everything from the recording
// every frame: the body, the wheel models, the sled with its box and pan, and the drivetrain
// and pedal values the gauges read. The vehicle's cameras stay, with a free orbit camera
// added to the end of their cycle. Put it in the track scene; it finds the pull by its tag.
//
// Keys, as in the garage: Space play/pause, Left/Right a frame back/on, Up/Down faster/slower,
// Page Up/Down 5 s back/on, Home back to the start, C the next camera, O the free orbit, T the
// telemetry.
class ReplayViewer : public Component {
 public:
  Ref<Controller> controller;
  Replay replay;
  ReplayClock clock;
  bool show_telemetry = false;
  // Called by the BACK button and Escape; empty does nothing (the command-line viewer quits).
  std::function<void()> on_back;

  void Start() override;
  void Update() override;

  bool ready() const { return taken_over_; }  // the scene is posed from the recording
  // Where the replayed sled stands, in feet.
  float SledFeet() const;
  const ReplayFrame& shown() const { return shown_; }

  // The controls' operations, shared by the keys and the on-screen buttons.
  void TogglePlay() { clock.TogglePlay(); }
  void StepFrames(int frames) { clock.StepFrames(frames); }
  void Faster() { clock.Faster(); }
  void Slower() { clock.Slower(); }
  void Scrub(float share);  // 0 the start .. 1 the end
  void NextCamera();
  void FreeOrbit();
  void ToggleTelemetry() { show_telemetry = !show_telemetry; }
  void Back();
  // "1.00x  12.4 s / 14.0 s  PAUSED", for the controls bar.
  std::string StatusText() const;

 private:
  bool TakeOver();
  void ReadKeys();
  void Apply(const ReplayFrame& frame);

  bool taken_over_ = false;
  Ref<GameObject> orbit_camera_;
  ReplayFrame shown_;
};

// The viewer of the loaded scene, or nullptr.
ReplayViewer* FindReplayViewer();

}  // namespace fp
