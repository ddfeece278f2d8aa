#pragma once

#include "game/replay/replay.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// The quantities the telemetry draws, one curve each.
enum class TelemetryChannel { speed, rpm, heat, boost, clutch, load };
inline constexpr TelemetryChannel kTelemetryChannels[] = {
    TelemetryChannel::speed, TelemetryChannel::rpm,    TelemetryChannel::heat,
    TelemetryChannel::boost, TelemetryChannel::clutch, TelemetryChannel::load};

struct TelemetryChannelInfo {
  std::string_view title;  // "SPEED"
  std::string_view unit;   // "mph"
  float full_scale;        // the chart's top when the pull stays below it
};
TelemetryChannelInfo ChannelInfo(TelemetryChannel channel);
// The channel's value in the frame, in the channel's unit.
float ChannelValue(const ReplayFrame& frame, TelemetryChannel channel);

// Points of one curve, x in feet or seconds, thinned to at most `max_points` by keeping the
// extreme of each stretch, so a short spike still shows.
struct TelemetryPoint {
  float x = 0, y = 0;
};
std::vector<TelemetryPoint> TelemetryCurve(const Replay& replay, TelemetryChannel channel,
                                           bool by_distance, size_t max_points = 400);

// The CSV's header line, without its line end.
std::string_view TelemetryCsvHeader();
// Every frame as one CSV row under the header; the events column names what happened then.
std::string TelemetryCsv(const Replay& replay);
bool WriteTelemetryCsv(const std::filesystem::path& file, const Replay& replay, std::string& error);

}  // namespace fp
