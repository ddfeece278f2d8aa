#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// A recorded pull: the state of the vehicle, its wheels, the sled and the engine at every
// physics step, and the moments that decided the pull. State is kept, not the driver's
// input, so a replay shows what happened even after the physics has changed.
//
// The file is little-endian: "FPRY", the format version (u16), flags (u16, bit 0: the rest
// is one zstd frame), the size of the rest (u32), then the rest (see replay.cpp).
inline constexpr uint16_t kReplayFormatVersion = 1;
inline constexpr size_t kReplayMaxBytes = 64u << 20;  // larger is never a recording of ours

// One wheel model's pose below its wheel object.
struct ReplayWheel {
  float spin_deg = 0;   // rolling angle about the axle
  float steer_deg = 0;  // about the wheel's up axis
  float roll_deg = 0;   // camber and caster lean
  float offset_y = 0;   // m along the wheel's up axis: suspension and wheelie lift
};

// A frame's wheels, held inside the frame so that recording a step allocates nothing. Eight
// is more than any vehicle has (a Super Semi has six); more are not kept.
class ReplayWheels {
 public:
  static constexpr size_t kCapacity = 8;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  ReplayWheel& operator[](size_t i) { return wheels_[i]; }
  const ReplayWheel& operator[](size_t i) const { return wheels_[i]; }
  ReplayWheel* begin() { return wheels_; }
  ReplayWheel* end() { return wheels_ + count_; }
  const ReplayWheel* begin() const { return wheels_; }
  const ReplayWheel* end() const { return wheels_ + count_; }
  // New wheels start at rest; a count over the capacity keeps the capacity.
  void resize(size_t count) {
    count = count < kCapacity ? count : kCapacity;
    for (size_t i = count_; i < count; ++i) wheels_[i] = {};
    count_ = static_cast<uint8_t>(count);
  }
  void push_back(const ReplayWheel& wheel) {
    if (count_ < kCapacity) wheels_[count_++] = wheel;
  }
  void clear() { count_ = 0; }

 private:
  ReplayWheel wheels_[kCapacity] = {};
  uint8_t count_ = 0;
};

// The pull's state machine, as Pull_Statuses counts it.
enum class ReplayStatus : uint8_t { idle = 0, starting = 1, pulling = 2, finished = 3 };

struct ReplayFrame {
  float t = 0;  // s since the recording began
  Vector3 position{0};
  Quaternion rotation{1, 0, 0, 0};
  Vector3 velocity{0};  // m/s, world
  Vector3 sled_position{0};
  float sled_box_z = 0;  // local z of the sled's weight box
  float sled_pan_y = 0;  // local y of the sled's pan
  float rpm = 0;
  int16_t gear = 0;  // gear index; `neutral` of the recording is neutral
  float engine_temp = 0;
  float turbo_psi = 0;
  float throttle = 0;                     // 0..1
  float clutch = 0;                       // pedal, 1 on the floor (clutch free) .. 0 up
  float brake = 0;                        // 0..1
  float brake_left = 0, brake_right = 0;  // brake-steering, -1..1
  float sled_load = 0;                    // N
  ReplayStatus status = ReplayStatus::idle;
  ReplayWheels wheels;

  float speed() const { return glm::length(velocity); }  // m/s
};

enum class ReplayEventKind : uint8_t { start = 0, clutch_out = 1, boost_mark = 2, end = 3 };
struct ReplayEvent {
  ReplayEventKind kind = ReplayEventKind::start;
  float t = 0;            // s, as the frames count it
  float distance_ft = 0;  // the sled's distance then
  std::string reason;     // for the end: why the pull ended ("stopped", "OUT OF BOUNDS" ...)
};
std::string_view ReplayEventName(ReplayEventKind kind);

struct Replay {
  std::string vehicle;        // vehicle id
  std::string vehicle_class;  // class name
  std::string level;          // competition level
  std::string track;          // resource path of the track layout pulled on
  std::string sky;            // the sky material; empty for the scene's own
  bool night = false;
  bool indoor = false;
  bool pulloff = false;  // the pull-off round
  int32_t upgrades = 0;
  int16_t neutral = 1;      // the gear index of neutral
  float distance_ft = 0;    // the pull's result
  int64_t recorded_at = 0;  // s since 1970, UTC
  float step_s = 0.02f;     // s between frames
  std::vector<ReplayFrame> frames;
  std::vector<ReplayEvent> events;

  float duration() const { return frames.empty() ? 0 : frames.back().t; }
  // The first event of `kind`, or nullptr.
  const ReplayEvent* FindEvent(ReplayEventKind kind) const;
};

// The file's bytes; `compress` false keeps the body plain (for looking at, and for tests).
std::vector<uint8_t> EncodeReplay(const Replay& replay, bool compress = true);
// False with one sentence in `error` for bytes that are not a whole recording of this format.
bool DecodeReplay(std::span<const uint8_t> bytes, Replay& replay, std::string& error);

bool WriteReplayFile(const std::filesystem::path& file, const Replay& replay, std::string& error);
// The error names the problem, not the file; callers add the name.
bool ReadReplayFile(const std::filesystem::path& file, Replay& replay, std::string& error);

// The sled's distance in feet at the frame.
float FrameDistanceFeet(const ReplayFrame& frame);

}  // namespace fp
