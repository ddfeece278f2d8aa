/*
 * Turns a recorded pull into chart curves and CSV text, only reading the replay and keeping no
 * state between calls. Curves take their values through ChannelValue, in the units ChannelInfo
 * names, while the CSV formats the frame's fields itself and must keep them in the header's column
 * order.
 */
#include "game/replay/telemetry.h"

#include "game/common/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace fp {

TelemetryChannelInfo ChannelInfo(TelemetryChannel channel) {
  switch (channel) {
    case TelemetryChannel::speed:
      return {"SPEED", "mph", 15};
    case TelemetryChannel::rpm:
      return {"ENGINE", "rpm", 5000};
    case TelemetryChannel::heat:
      return {"HEAT", "0-10", 10};
    case TelemetryChannel::boost:
      return {"BOOST", "psi", 30};
    case TelemetryChannel::clutch:
      return {"CLUTCH PEDAL", "% down", 100};
    case TelemetryChannel::load:
      return {"SLED LOAD", "kN", 20};
  }
  // Reached only by a value outside the enum; the scale of 1 keeps a chart from dividing by zero.
  return {"?", "", 1};
}

float ChannelValue(const ReplayFrame& f, TelemetryChannel channel) {
  switch (channel) {
    case TelemetryChannel::speed:
      return MetresPerSecondToMph(std::abs(f.velocity.z));
    case TelemetryChannel::rpm:
      return f.rpm;
    case TelemetryChannel::heat:
      return f.engine_temp;
    case TelemetryChannel::boost:
      return f.turbo_psi;
    case TelemetryChannel::clutch:
      return 100 * f.clutch;
    case TelemetryChannel::load:
      return f.sled_load / 1000;
  }
  return 0;
}

std::vector<TelemetryPoint> TelemetryCurve(const Replay& replay, TelemetryChannel channel,
                                           bool by_distance, size_t max_points) {
  std::vector<TelemetryPoint> points;
  const auto& frames = replay.frames;
  if (frames.empty() || max_points < 2) return points;
  // Rounded up so the points stay within max_points: 1000 frames at 400 points give 1399 / 400 = 3
  // frames a stretch, so 334 points.
  const size_t per_point = std::max<size_t>(1, (frames.size() + max_points - 1) / max_points);
  for (size_t start = 0; start < frames.size(); start += per_point) {
    const size_t end = std::min(frames.size(), start + per_point);
    size_t pick = start;
    float extreme = 0;
    const float first = ChannelValue(frames[start], channel);
    for (size_t i = start; i < end; ++i) {
      // The extreme is the value farthest from the stretch's first one, up or down: of 10, 11, 50,
      // 12 the 50 is kept. A flat stretch keeps its first frame.
      const float d = std::abs(ChannelValue(frames[i], channel) - first);
      if (d > extreme) extreme = d, pick = i;
    }
    const ReplayFrame& f = frames[pick];
    points.push_back({by_distance ? FrameDistanceFeet(f) : f.t, ChannelValue(f, channel)});
  }
  return points;
}

std::string_view TelemetryCsvHeader() {
  return "t_s,distance_ft,speed_mph,rpm,gear,engine_temp,turbo_psi,throttle,clutch_pedal,brake,"
         "sled_load_n,status,vehicle_x_m,vehicle_y_m,vehicle_z_m,events";
}

std::string TelemetryCsv(const Replay& replay) {
  std::string csv(TelemetryCsvHeader());
  csv += '\n';
  size_t next_event = 0;
  std::vector<const ReplayEvent*> events;
  for (const ReplayEvent& e : replay.events) events.push_back(&e);
  // The single pass with next_event needs rising times; the stable sort leaves events of the same
  // moment in their recorded order.
  std::stable_sort(events.begin(), events.end(),
                   [](const ReplayEvent* a, const ReplayEvent* b) { return a->t < b->t; });
  for (size_t i = 0; i < replay.frames.size(); ++i) {
    const ReplayFrame& f = replay.frames[i];
    // An event belongs to the first frame at or after its moment.
    std::string names;
    const bool last = i + 1 == replay.frames.size();
    // With frames at 0.00 and 0.02 s, an event at 0.013 s lands in the second row. The last row
    // takes whatever is left, so an event after the final frame is not lost.
    while (next_event < events.size() && (events[next_event]->t <= f.t + 1e-4f || last)) {
      if (!names.empty()) names += ';';
      names += ReplayEventName(events[next_event]->kind);
      if (!events[next_event]->reason.empty()) names += ": " + events[next_event]->reason;
      ++next_event;
    }
    // The events column is written without quotes, so characters that would split the row become
    // spaces.
    for (char& ch : names)
      if (ch == ',' || ch == '"' || ch == '\n') ch = ' ';
    char row[320];
    // The gear is written relative to neutral: with neutral at index 1, index 0 gives -1 and index
    // 3 gives 2. The format ends in a comma because the event names follow.
    std::snprintf(
        row, sizeof row, "%.3f,%.2f,%.3f,%.1f,%d,%.4f,%.3f,%.4f,%.4f,%.4f,%.1f,%d,%.4f,%.4f,%.4f,",
        f.t, FrameDistanceFeet(f), MetresPerSecondToMph(std::abs(f.velocity.z)), f.rpm,
        static_cast<int>(f.gear) - replay.neutral, f.engine_temp, f.turbo_psi, f.throttle, f.clutch,
        f.brake, f.sled_load, static_cast<int>(f.status), f.position.x, f.position.y, f.position.z);
    csv += row;
    csv += names;
    csv += '\n';
  }
  return csv;
}

bool WriteTelemetryCsv(const std::filesystem::path& file, const Replay& replay,
                       std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const std::string csv = TelemetryCsv(replay);
  out << csv;
  // Flushing before the check brings a failed write of buffered text to light here, while it can
  // still be reported.
  out.flush();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace fp
