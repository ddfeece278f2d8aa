/*
 * Turns a recording and a time into the state to show, and keeps the time that playback has
 * reached. A binary search finds the frame at or before the time, and the sampler blends it with
 * the next one; both rely on the frames being sorted by time. The clock holds no recording, only a
 * duration and a step, so its owner sets both first and hands its time to the sampler after each
 * advance.
 */
#include "game/replay/replay_playback.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fp {
namespace {

float Mix(float a, float b, float u) {
  return a + (b - a) * u;
}

// Spin angles are kept modulo 360, so a wheel passing 360 blends through it, not back.
float MixAngle(float a, float b, float u) {
  // fmod keeps the sign of its input, so one correction is enough to reach -180 to 180. From 350
  // to 10 the difference is -340, which becomes 20, and halfway gives 360: the result is not
  // wrapped again.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return a + d * u;
}

}  // namespace

size_t ReplayFrameIndex(const Replay& replay, float t) {
  const auto& frames = replay.frames;
  if (frames.empty()) return 0;
  // The search stops at the first frame later than t, so the one before it is wanted. Frames at 0,
  // 0.02 and 0.04 with t = 0.03 give index 1.
  const auto after = std::upper_bound(frames.begin(), frames.end(), t,
                                      [](float time, const ReplayFrame& f) { return time < f.t; });
  return after == frames.begin() ? 0 : static_cast<size_t>(after - frames.begin() - 1);
}

ReplayFrame ReplayFrameAt(const Replay& replay, float t) {
  const auto& frames = replay.frames;
  if (frames.empty()) return {};
  const size_t i = ReplayFrameIndex(replay, t);
  if (i + 1 >= frames.size() || t <= frames[i].t) return frames[i];
  const ReplayFrame& a = frames[i];
  const ReplayFrame& b = frames[i + 1];
  const float span = b.t - a.t;
  const float u = span > 0 ? std::clamp((t - a.t) / span, 0.0f, 1.0f) : 0.0f;
  // Starting from a copy of the earlier frame is what carries over the fields that are not
  // blended, and the wheels that the later frame lacks.
  ReplayFrame f = a;
  f.t = t;
  f.position = glm::mix(a.position, b.position, u);
  f.rotation = glm::slerp(a.rotation, b.rotation, u);
  f.velocity = glm::mix(a.velocity, b.velocity, u);
  f.sled_position = glm::mix(a.sled_position, b.sled_position, u);
  f.sled_box_z = Mix(a.sled_box_z, b.sled_box_z, u);
  f.sled_pan_y = Mix(a.sled_pan_y, b.sled_pan_y, u);
  f.rpm = Mix(a.rpm, b.rpm, u);
  f.engine_temp = Mix(a.engine_temp, b.engine_temp, u);
  f.turbo_psi = Mix(a.turbo_psi, b.turbo_psi, u);
  f.throttle = Mix(a.throttle, b.throttle, u);
  f.clutch = Mix(a.clutch, b.clutch, u);
  f.brake = Mix(a.brake, b.brake, u);
  f.brake_left = Mix(a.brake_left, b.brake_left, u);
  f.brake_right = Mix(a.brake_right, b.brake_right, u);
  f.sled_load = Mix(a.sled_load, b.sled_load, u);
  for (size_t w = 0; w < f.wheels.size() && w < b.wheels.size(); ++w) {
    f.wheels[w].spin_deg = MixAngle(a.wheels[w].spin_deg, b.wheels[w].spin_deg, u);
    f.wheels[w].steer_deg = Mix(a.wheels[w].steer_deg, b.wheels[w].steer_deg, u);
    f.wheels[w].roll_deg = Mix(a.wheels[w].roll_deg, b.wheels[w].roll_deg, u);
    f.wheels[w].offset_y = Mix(a.wheels[w].offset_y, b.wheels[w].offset_y, u);
  }
  return f;
}

void ReplayClock::Advance(float frame_s) {
  if (!playing) return;
  t += frame_s * speed;
  if (t >= duration) {
    t = duration;
    playing = false;
    reached_end = true;
  }
}

void ReplayClock::Seek(float to) {
  t = std::clamp(to, 0.0f, duration);
  if (t >= duration) reached_end = true;
}

void ReplayClock::StepFrames(int frames) {
  playing = false;
  // From the nearest whole frame, so steps land on recorded frames, not between them.
  const float at = std::round(t / step_s) * step_s;
  // With a step of 0.02 and t = 0.047 the nearest frame is at 0.04, so one step forward seeks to
  // 0.06. The step must not be zero, as it divides above.
  Seek(at + static_cast<float>(frames) * step_s);
}

void ReplayClock::Faster() {
  for (float s : kReplaySpeeds)
    if (s > speed) {
      speed = s;
      return;
    }
}

void ReplayClock::Slower() {
  for (auto it = std::rbegin(kReplaySpeeds); it != std::rend(kReplaySpeeds); ++it)
    if (*it < speed) {
      speed = *it;
      return;
    }
}

void ReplayClock::TogglePlay() {
  // Advance pauses at the end, so the next toggle finds the clock stopped there and rewinds before
  // it plays.
  if (!playing && t >= duration) t = 0;
  playing = !playing;
}

}  // namespace fp
