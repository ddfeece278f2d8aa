/*
 * Turns a recorded pull into bytes and back, and stores those bytes in files. EncodeReplay puts a
 * short preamble before the body from EncodeBody, compressed or plain; DecodeReplay checks the
 * preamble, unpacks the body if its flag says so and hands it to DecodeBody. Writer and Reader
 * carry the single values, and the two sides must name the same fields in the same order and
 * types, because the bytes hold no field names. A change to that layout needs a new
 * kReplayFormatVersion, or older files would be misread.
 */
#include "game/replay/replay.h"

#include "engine/platform/compression.h"
#include "game/common/units.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fp {
namespace {

constexpr char kMagic[4] = {'F', 'P', 'R', 'Y'};
// 4 + 2 + 2 + 4 bytes, as EncodeReplay writes them; DecodeReplay starts the body at this offset.
constexpr size_t kPreambleBytes = 12;  // magic, version, flags, body size
constexpr uint16_t kFlagZstd = 1;
// Bounds that no real pull comes near; a count past them is a damaged file, not a long pull.
constexpr uint32_t kMaxFrames = 2'000'000;
// ReplayWheels::resize stops at this capacity, so a larger count would leave wheel bytes unread
// and put the next frames out of step.
constexpr uint32_t kMaxWheels = ReplayWheels::kCapacity;
constexpr uint32_t kMaxEvents = 10'000;
// In bytes. The limit is checked on reading only, so a longer text would be written but its
// recording refused.
constexpr uint32_t kMaxText = 4096;

static_assert(std::endian::native == std::endian::little,
              "recordings are written in the machine's own byte order, little-endian");

// The body, in order: the texts (vehicle, class, level, track, sky), the flags (night,
// indoor, pulloff: u8 each), upgrades (i32), neutral (i16), distance_ft, step_s (f32),
// recorded_at (i64), then the wheel count, the frame count (u32) and the frames (byte columns,
// see EncodeBody), then the event count (u32) and the events. A text is its length (u32) and
// its bytes.
class Writer {
 public:
  std::vector<uint8_t> bytes;

  // The argument's type decides how many bytes are stored, which is why callers cast sizes to
  // uint32_t and enums to uint8_t first. T must be a type that can be copied byte by byte.
  template <typename T>
  void Put(T value) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
  }
  // The overloads for vectors and quaternions win over the template and fix the component order in
  // the file, whatever the order in memory.
  void Put(const Vector3& v) { Put(v.x), Put(v.y), Put(v.z); }
  void Put(const Quaternion& q) { Put(q.w), Put(q.x), Put(q.y), Put(q.z); }
  void Text(std::string_view text) {
    Put(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
};

// Reads values from the front of a byte span it does not own, so the bytes must outlive it. Each
// read returns false when too little is left, which lets callers chain reads with && and stop at
// the first failure.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  bool Get(T& value) {
    // at_ never passes the end, so the subtraction cannot wrap, whereas adding to at_ could
    // overflow for a huge size.
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool Get(Vector3& v) { return Get(v.x) && Get(v.y) && Get(v.z); }
  bool Get(Quaternion& q) { return Get(q.w) && Get(q.x) && Get(q.y) && Get(q.z); }
  // Goes through a byte because a bool may only hold 0 or 1; a raw copy of another value from a
  // damaged file would be undefined behaviour.
  bool Get(bool& flag) {
    uint8_t raw = 0;
    if (!Get(raw)) return false;
    flag = raw != 0;
    return true;
  }
  bool Text(std::string& text) {
    uint32_t size = 0;
    // The length is checked against both the limit and the bytes left before it is used to copy
    // anything.
    if (!Get(size) || size > kMaxText || bytes_.size() - at_ < size) return false;
    text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }
  bool Take(size_t size, std::vector<uint8_t>& out) {
    if (bytes_.size() - at_ < size) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// GetFrame must read exactly this sequence; a field added here has to be added there in the same
// place.
void PutFrame(Writer& w, const ReplayFrame& f, uint32_t wheel_count) {
  w.Put(f.t);
  w.Put(f.position);
  w.Put(f.rotation);
  w.Put(f.velocity);
  w.Put(f.sled_position);
  w.Put(f.sled_box_z), w.Put(f.sled_pan_y);
  w.Put(f.rpm);
  w.Put(f.gear);
  w.Put(f.engine_temp), w.Put(f.turbo_psi);
  w.Put(f.throttle), w.Put(f.clutch), w.Put(f.brake), w.Put(f.brake_left), w.Put(f.brake_right);
  w.Put(f.sled_load);
  w.Put(static_cast<uint8_t>(f.status));
  for (uint32_t i = 0; i < wheel_count; ++i) {
    // Each frame gets wheel_count wheels, whatever it holds itself: missing ones are written at
    // rest and extra ones dropped. This keeps all rows the same length, which the column layout
    // depends on.
    const ReplayWheel wheel = i < f.wheels.size() ? f.wheels[i] : ReplayWheel{};
    w.Put(wheel.spin_deg), w.Put(wheel.steer_deg), w.Put(wheel.roll_deg), w.Put(wheel.offset_y);
  }
}

// The bytes PutFrame writes for one frame.
size_t FrameBytes(uint32_t wheel_count) {
  // Measured by writing a blank frame, so the size follows PutFrame when its fields change. Each
  // wheel adds four floats, 16 bytes.
  Writer w;
  PutFrame(w, ReplayFrame{}, wheel_count);
  return w.bytes.size();
}

bool GetFrame(Reader& r, ReplayFrame& f, uint32_t wheel_count) {
  uint8_t status = 0;
  bool ok = r.Get(f.t) && r.Get(f.position) && r.Get(f.rotation) && r.Get(f.velocity) &&
            r.Get(f.sled_position) && r.Get(f.sled_box_z) && r.Get(f.sled_pan_y) && r.Get(f.rpm) &&
            r.Get(f.gear) && r.Get(f.engine_temp) && r.Get(f.turbo_psi) && r.Get(f.throttle) &&
            r.Get(f.clutch) && r.Get(f.brake) && r.Get(f.brake_left) && r.Get(f.brake_right) &&
            r.Get(f.sled_load) && r.Get(status);
  // Checked before the cast, so that f.status only ever holds one of the four named states.
  if (!ok || status > 3) return false;
  f.status = static_cast<ReplayStatus>(status);
  f.wheels.resize(wheel_count);
  for (ReplayWheel& wheel : f.wheels)
    if (!(r.Get(wheel.spin_deg) && r.Get(wheel.steer_deg) && r.Get(wheel.roll_deg) &&
          r.Get(wheel.offset_y)))
      return false;
  return true;
}

std::vector<uint8_t> EncodeBody(const Replay& replay) {
  Writer w;
  for (const std::string* text :
       {&replay.vehicle, &replay.vehicle_class, &replay.level, &replay.track, &replay.sky})
    w.Text(*text);
  w.Put(static_cast<uint8_t>(replay.night));
  w.Put(static_cast<uint8_t>(replay.indoor));
  w.Put(static_cast<uint8_t>(replay.pulloff));
  w.Put(replay.upgrades);
  w.Put(replay.neutral);
  w.Put(replay.distance_ft);
  w.Put(replay.step_s);
  w.Put(replay.recorded_at);
  // The first frame sets the wheel count for the whole recording.
  const uint32_t wheel_count =
      replay.frames.empty() ? 0 : static_cast<uint32_t>(replay.frames.front().wheels.size());
  w.Put(wheel_count);
  w.Put(static_cast<uint32_t>(replay.frames.size()));
  // Every frame has the same size, so the frames are stored byte column by byte column (the
  // first byte of every frame, then the second ...), each byte XORed with the same byte of the
  // frame before. Neighbouring frames differ little, so the columns are mostly zeros and
  // compress far better than the frames one after another.
  Writer rows;
  for (const ReplayFrame& frame : replay.frames) PutFrame(rows, frame, wheel_count);
  const size_t count = replay.frames.size();
  const size_t row = count ? rows.bytes.size() / count : 0;
  const size_t at = w.bytes.size();
  w.bytes.resize(at + rows.bytes.size());
  for (size_t i = 0; i < count; ++i)
    for (size_t b = 0; b < row; ++b) {
      const uint8_t before = i ? rows.bytes[(i - 1) * row + b] : 0;
      // With 3 frames, byte 2 of frame 1 lands at 2 * 3 + 1 = 7 of the block. A byte that reads
      // 10, 10, 11 over the three frames is stored as 10, 0, 1.
      w.bytes[at + b * count + i] = rows.bytes[i * row + b] ^ before;
    }
  w.Put(static_cast<uint32_t>(replay.events.size()));
  for (const ReplayEvent& event : replay.events) {
    w.Put(static_cast<uint8_t>(event.kind));
    w.Put(event.t);
    w.Put(event.distance_ft);
    w.Text(event.reason);
  }
  // A member is not moved out by a plain return; without the move the whole buffer would be
  // copied.
  return std::move(w.bytes);
}

bool DecodeBody(std::span<const uint8_t> body, Replay& out, std::string& error) {
  Reader r(body);
  // Filled on the side and moved to `out` only at the end, so a damaged recording leaves the
  // caller's replay as it was.
  Replay replay;
  uint32_t wheel_count = 0, frame_count = 0, event_count = 0;
  const bool head_ok = r.Text(replay.vehicle) && r.Text(replay.vehicle_class) &&
                       r.Text(replay.level) && r.Text(replay.track) && r.Text(replay.sky) &&
                       r.Get(replay.night) && r.Get(replay.indoor) && r.Get(replay.pulloff) &&
                       r.Get(replay.upgrades) && r.Get(replay.neutral) &&
                       r.Get(replay.distance_ft) && r.Get(replay.step_s) &&
                       r.Get(replay.recorded_at) && r.Get(wheel_count) && r.Get(frame_count);
  // Both counts are bounded before they size any buffer, which also keeps row * frame_count below
  // from overflowing.
  if (!head_ok || wheel_count > kMaxWheels || frame_count > kMaxFrames) {
    error = "the recording's header is cut short or damaged";
    return false;
  }
  const size_t row = FrameBytes(wheel_count);
  std::vector<uint8_t> columns;
  if (!r.Take(row * frame_count, columns)) {
    error = "the recording's frames are cut short (" + std::to_string(frame_count) + " frames)";
    return false;
  }
  std::vector<uint8_t> rows(columns.size());
  // Undoes the columns and the XOR together. Frames must be restored in ascending order, since
  // each needs the finished row before it: 10, 0, 1 becomes 10, then 0 ^ 10 = 10, then 1 ^ 10 =
  // 11.
  for (size_t i = 0; i < frame_count; ++i)
    for (size_t b = 0; b < row; ++b)
      rows[i * row + b] = columns[b * frame_count + i] ^ (i ? rows[(i - 1) * row + b] : 0);
  Reader frames(rows);
  replay.frames.resize(frame_count);
  for (uint32_t i = 0; i < frame_count; ++i) {
    if (!GetFrame(frames, replay.frames[i], wheel_count)) {
      error = "the recording's frame " + std::to_string(i) + " is damaged";
      return false;
    }
  }
  if (!r.Get(event_count) || event_count > kMaxEvents) {
    error = "the recording's events are cut short or damaged";
    return false;
  }
  replay.events.resize(event_count);
  for (ReplayEvent& event : replay.events) {
    uint8_t kind = 0;
    if (!(r.Get(kind) && kind <= 3 && r.Get(event.t) && r.Get(event.distance_ft) &&
          r.Text(event.reason))) {
      error = "the recording's events are cut short or damaged";
      return false;
    }
    event.kind = static_cast<ReplayEventKind>(kind);
  }
  // Leftover bytes mean that the counts and the data disagree, so the recording is refused even
  // though each field could be read.
  if (!r.AtEnd()) {
    error = "the recording has bytes after its end";
    return false;
  }
  out = std::move(replay);
  return true;
}

}  // namespace

std::string_view ReplayEventName(ReplayEventKind kind) {
  switch (kind) {
    case ReplayEventKind::start:
      return "start";
    case ReplayEventKind::clutch_out:
      return "clutch out";
    case ReplayEventKind::boost_mark:
      return "boost mark";
    case ReplayEventKind::end:
      return "end";
  }
  // Reached only by a value outside the enum.
  return "?";
}

const ReplayEvent* Replay::FindEvent(ReplayEventKind kind) const {
  // The pointer leads into `events` and is good only until that vector is changed or destroyed.
  for (const ReplayEvent& event : events)
    if (event.kind == kind) return &event;
  return nullptr;
}

float FrameDistanceFeet(const ReplayFrame& frame) {
  return MetresToFeet(frame.sled_position.z);
}

std::vector<uint8_t> EncodeReplay(const Replay& replay, bool compress) {
  std::vector<uint8_t> body = EncodeBody(replay);
  if (compress) body = Compression::Compress(body);
  Writer w;
  w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
  w.Put(kReplayFormatVersion);
  w.Put(static_cast<uint16_t>(compress ? kFlagZstd : 0));
  // The size as stored, after any compression, because DecodeReplay compares it with the bytes
  // that follow the preamble.
  w.Put(static_cast<uint32_t>(body.size()));
  w.bytes.insert(w.bytes.end(), body.begin(), body.end());
  return std::move(w.bytes);
}

bool DecodeReplay(std::span<const uint8_t> bytes, Replay& replay, std::string& error) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    error = "not a Full Pull replay";
    return false;
  }
  Reader r(bytes.subspan(4));
  uint16_t version = 0, flags = 0;
  uint32_t size = 0;
  if (!(r.Get(version) && r.Get(flags) && r.Get(size))) {
    error = "the replay is cut short";
    return false;
  }
  if (version != kReplayFormatVersion) {
    error = "a replay of format version " + std::to_string(version) + "; this game reads " +
            std::to_string(kReplayFormatVersion);
    return false;
  }
  // The three reads above succeeded, so at least 12 bytes exist and the subspan is within range;
  // it may be empty.
  const std::span<const uint8_t> body = bytes.subspan(kPreambleBytes);
  if (body.size() < size) {
    error = "the replay is cut short (" + std::to_string(body.size()) + " of " +
            std::to_string(size) + " bytes)";
    return false;
  }
  if (body.size() > size) {
    error = "the replay has bytes after its end";
    return false;
  }
  // Only this bit is looked at; the other flag bits are ignored.
  if (!(flags & kFlagZstd)) return DecodeBody(body, replay, error);
  std::vector<uint8_t> plain;
  if (!Compression::Decompress(body, kReplayMaxBytes, plain, error)) {
    error = "the replay's compressed data: " + error;
    return false;
  }
  return DecodeBody(plain, replay, error);
}

bool WriteReplayFile(const std::filesystem::path& file, const Replay& replay, std::string& error) {
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  // Written beside the target and renamed over it, so a full disk never leaves half a file.
  std::filesystem::path partial = file;
  // Appended to the full name, so "a.rec" becomes "a.rec.partial" in the same folder, and the
  // rename stays within one directory.
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out before the check, so a late write error is seen here. A file that
    // could not be opened fails the same check.
    out.flush();
    if (!out) {
      error = "cannot write " + file.string();
      std::error_code ec;
      std::filesystem::remove(partial, ec);
      return false;
    }
  }
  // The block above has closed the stream by now; Windows can refuse to rename a file that is
  // still open.
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    error = "cannot write " + file.string() + ": " + ec.message();
    // Reuses ec, so the message has to be built before this call.
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

bool ReadReplayFile(const std::filesystem::path& file, Replay& replay, std::string& error) {
  std::error_code ec;
  // Also false for a folder, which gets the same message as a missing file.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "no such file";
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (ec || size > kReplayMaxBytes) {
    error = ec ? "cannot read it: " + ec.message() : "too large for a replay";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open and a read that comes up short both end here. An empty file passes and is then
  // refused by DecodeReplay for its missing magic.
  if (!in) {
    error = "cannot read it";
    return false;
  }
  return DecodeReplay(bytes, replay, error);
}

}  // namespace fp
