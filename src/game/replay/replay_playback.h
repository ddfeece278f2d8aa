#pragma once

#include "game/replay/replay.h"

#include <cstddef>

namespace fp {

// The recorded state at `t` seconds: positions and values blended between the two frames
// about it, rotations spherically, wheel spins the short way round; the gear and the pull's
// state are those of the earlier frame. Before the first frame it is the first, after the
// last the last. An empty recording gives a frame at rest.
ReplayFrame ReplayFrameAt(const Replay& replay, float t);

// The index of the last frame at or before `t`.
size_t ReplayFrameIndex(const Replay& replay, float t);

// Playback speeds the viewer steps through, slowest first.
inline constexpr float kReplaySpeeds[] = {0.25f, 0.5f, 1, 2, 4};

// A replay's clock: play, pause, scrub, speed and single frames. Pure, so the viewer's
// controls can be tested without a scene.
struct ReplayClock {
  float t = 0;         // s into the recording
  float duration = 0;  // s, the last frame's time
  float step_s = 0.02f;
  float speed = 1;
  bool playing = true;
  bool reached_end = false;  // the clock has been at the end at least once

  // Moves on by a frame of `frame_s` seconds at the current speed; stops at the end.
  void Advance(float frame_s);
  void Seek(float to);          // clamped to the recording; pauses nothing
  void StepFrames(int frames);  // pauses and moves by whole recorded frames
  void Faster();
  void Slower();
  void TogglePlay();  // at the end, play starts again from the beginning
};

}  // namespace fp
