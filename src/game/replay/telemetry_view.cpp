/*
 * Draws the telemetry panel: a heading, a legend and a grid of charts comparing the shown pull
 * with an optional best one. OnGUI lays out the panel and calls DrawChart once per channel, which
 * builds the curves anew, finds a common scale and draws grid, marks, curves and cursor in that
 * order. The by_distance flag is shared by the key, the button and the drawing, so a switch
 * changes all the charts together. The pull is only pointed to and must outlive its use here,
 * while the best replay is held by the view.
 */
#include "game/replay/telemetry_view.h"

#include "engine/input/input.h"
#include "engine/ui/gui.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/common/format.h"
#include "game/replay/replay_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace fp {
namespace {

namespace pal = palette;

constexpr Color kPullLine{0.96f, 0.97f, 0.98f, 1};
constexpr Color kBestLine{0.98f, 0.72f, 0.12f, 1};
constexpr Color kMark{0.68f, 0.72f, 0.78f, 0.9f};
constexpr Color kGrid{1, 1, 1, 0.08f};

// A polyline; dashed ones draw every other stretch of `dash` pixels along the way, counted in
// whole stretches so rounding never stalls the walk.
void Polyline(const std::vector<Vector2>& points, float thickness, Color color, float dash) {
  // Not reset at each point, so the dash pattern runs on through the corners. Restarting it would
  // make a curve of segments shorter than one dash look solid.
  double along = 0;  // px from the start of the line
  for (size_t i = 1; i < points.size(); ++i) {
    const Vector2 a = points[i - 1], b = points[i];
    const double length = glm::length(b - a);
    // Skips repeated points, whose zero length would be a divisor below; written as a negation,
    // the test also skips a NaN length.
    if (!(length > 0)) continue;
    if (dash <= 0) {
      GUI::Line(a, b, thickness, color);
      continue;
    }
    double done = 0;
    while (done < length) {
      const double stretch = std::floor(along / dash);
      // With a dash of 10, a 25 px segment is drawn from 0 to 10, skipped to 20 and drawn to 25;
      // the next segment draws the remaining 5 px. The minimum of 0.5 px keeps the walk moving
      // when rounding leaves it just short of a boundary, and the cap stops it at the segment's
      // end.
      const double piece = std::min(std::max((stretch + 1) * dash - along, 0.5), length - done);
      if (static_cast<int64_t>(stretch) % 2 == 0) {
        const auto at = [&](double d) { return a + (b - a) * static_cast<float>(d / length); };
        GUI::Line(at(done), at(std::min(done + piece, length)), thickness, color);
      }
      done += piece;
      along += piece;
    }
  }
}

// The start kind falls to the default, but DrawChart skips start events before asking for a name.
std::string_view MarkName(ReplayEventKind kind) {
  switch (kind) {
    case ReplayEventKind::clutch_out:
      return "CLUTCH OUT";
    case ReplayEventKind::boost_mark:
      return "BOOST";
    case ReplayEventKind::end:
      return "END";
    default:
      return "START";
  }
}

}  // namespace

// Taken by value and moved in, so the caller's replay need not stay alive, unlike the one behind
// pull.
void TelemetryView::SetBest(Replay best) {
  best_ = std::move(best);
}

// Left of the replay's control column and below its scrub bar, over the gauges.
Rect TelemetryView::PanelRect() const {
  return UIWidget::ToScreen(panel, panel_anchor);
}

// The switch between distance and time, for the mouse as X is for the keyboard.
void TelemetryView::Start() {
  // Placed once from the panel's reference rectangle, ending 30 units inside its right edge;
  // moving the panel afterwards does not move the button.
  auto* button = AddWidget<UIButton>(gameObject(), "TelemetryAxis",
                                     {panel.x + panel.width - 350, panel.y + 16, 320, 60});
  pal::StyleButton(*button);
  button->anchor = panel_anchor;
  button->style.size = 26;
  button->depth = depth - 1;
  // The handler captures the bare view pointer, so the button must not be clicked once the view is
  // gone.
  button->onClick = [this] { by_distance = !by_distance; };
  axis_button_ = button;
}

void TelemetryView::Update() {
  if (Input::GetKeyDown(KeyCode::x)) by_distance = !by_distance;
  // The label names the axis a press would switch to, not the current one. Setting it every frame
  // covers both the key and the click.
  if (axis_button_) axis_button_->label = by_distance ? "AGAINST TIME (X)" : "AGAINST DISTANCE (X)";
}

void TelemetryView::OnGUI() {
  if (!pull) return;
  GUI::depth = depth;
  const float s = UIWidget::Scale();
  // This local hides the member of the same name: positions from here on are screen pixels, and
  // reference sizes must be multiplied by s.
  const Rect panel = PanelRect();  // screen pixels
  GUI::Box(panel, pal::kPanel, pal::kRadius * s);
  GUI::BoxOutline(panel, pal::kEdge, pal::kRadius * s, 2 * s);

  const TextStyle title{.size = pal::kBody * s, .color = pal::kAccent, .bold = true};
  const TextStyle small{.size = pal::kSmall * 0.8f * s, .color = pal::kTextDim};
  char heading[160];
  std::snprintf(heading, sizeof heading, "TELEMETRY   %s at %s, %s ft", pull->vehicle.c_str(),
                pull->level.c_str(), FormatF1(pull->distance_ft).c_str());
  GUI::Label({panel.x + 30 * s, panel.y + 12 * s, panel.width - 60 * s, 50 * s}, heading, title);

  // The legend tells the lines apart by their drawing, not only their colour.
  const float ly = panel.y + 82 * s;
  float lx = panel.x + 40 * s;
  Polyline({{lx, ly}, {lx + 70 * s, ly}}, 4 * s, kPullLine, 0);
  GUI::Label({lx + 84 * s, ly - 18 * s, 300 * s, 36 * s}, "THIS PULL (solid)", small);
  lx += 380 * s;
  if (best_) {
    Polyline({{lx, ly}, {lx + 70 * s, ly}}, 3 * s, kBestLine, 10 * s);
    GUI::Label({lx + 84 * s, ly - 18 * s, 420 * s, 36 * s},
               "YOUR BEST, " + FormatF1(best_->distance_ft) + " ft (dashed)", small);
  } else {
    GUI::Label({lx, ly - 18 * s, 420 * s, 36 * s}, "no earlier best at this level", small);
  }
  TextStyle note = small;
  note.align = TextAlign::right;
  GUI::Label({panel.x, ly - 18 * s, panel.width - 40 * s, 36 * s},
             by_distance ? "by distance" : "by time", note);

  const float top = panel.y + 110 * s;
  // Three columns and two rows: channel index 4 goes to column 1, row 1, the middle of the lower
  // row. A seventh channel would start a third row below the panel, so the divisors must change
  // with the list.
  const float cell_w = (panel.width - 60 * s) / 3, cell_h = (panel.height - 130 * s) / 2;
  for (size_t i = 0; i < std::size(kTelemetryChannels); ++i) {
    const float x = panel.x + 30 * s + static_cast<float>(i % 3) * cell_w;
    const float y = top + static_cast<float>(i / 3) * cell_h;
    DrawChart({x + 10 * s, y + 10 * s, cell_w - 20 * s, cell_h - 20 * s}, kTelemetryChannels[i]);
  }
}

void TelemetryView::DrawChart(Rect area, TelemetryChannel channel) {
  const float s = UIWidget::Scale();
  const TelemetryChannelInfo info = ChannelInfo(channel);
  const TextStyle label{.size = pal::kSmall * 0.8f * s, .color = pal::kText, .bold = true};
  const TextStyle axis{.size = pal::kSmall * 0.65f * s, .color = pal::kTextDim};
  GUI::Box(area, pal::kPanelLight, 8 * s);
  GUI::Label({area.x + 12 * s, area.y + 4 * s, area.width, 36 * s},
             std::string(info.title) + " (" + std::string(info.unit) + ")", label);

  // The pull is not checked here because OnGUI has already returned when it is null.
  const std::vector<TelemetryPoint> today = TelemetryCurve(*pull, channel, by_distance);
  std::vector<TelemetryPoint> best;
  if (best_) {
    best = TelemetryCurve(*best_, channel, by_distance);
    // Against time the best is lined up on the moment each pull left the line.
    const ReplayEvent* ours = pull->FindEvent(ReplayEventKind::start);
    const ReplayEvent* theirs = best_->FindEvent(ReplayEventKind::start);
    // If this pull starts at 2.0 s and the best at 3.5 s, the best moves by -1.5 s. Without a
    // start event in both, it keeps its own times.
    if (!by_distance && ours && theirs)
      for (TelemetryPoint& p : best) p.x += ours->t - theirs->t;
  }
  // Both curves share one scale so their heights and lengths can be compared. Starting x_max at 1
  // keeps the division in place() valid for an empty or very short curve, and a value above the
  // full scale raises the top.
  float x_max = 1, y_max = info.full_scale;
  const std::vector<TelemetryPoint>* curves[] = {&today, &best};
  for (const std::vector<TelemetryPoint>* curve : curves)
    for (const TelemetryPoint& p : *curve)
      x_max = std::max(x_max, p.x), y_max = std::max(y_max, p.y);
  // Leaves 5% of headroom, so a peak does not lie on the top edge: a full scale of 15 becomes
  // 15.75.
  y_max *= 1.05f;

  const Rect plot{area.x + 70 * s, area.y + 44 * s, area.width - 90 * s, area.height - 84 * s};
  for (int g = 0; g <= 4; ++g) {
    const float gy = plot.y + plot.height * static_cast<float>(g) / 4;
    GUI::Line({plot.x, gy}, {plot.x + plot.width, gy}, 1 * s, kGrid);
  }
  GUI::Label({area.x + 4 * s, plot.y - 14 * s, 62 * s, 28 * s}, FormatF0(y_max), axis);
  GUI::Label({area.x + 4 * s, plot.y + plot.height - 14 * s, 62 * s, 28 * s}, "0", axis);
  GUI::Label({plot.x, plot.y + plot.height + 4 * s, plot.width, 30 * s}, "0", axis);
  TextStyle right = axis;
  right.align = TextAlign::right;
  GUI::Label({plot.x, plot.y + plot.height + 4 * s, plot.width, 30 * s},
             FormatF0(x_max) + (by_distance ? " ft" : " s"), right);

  auto place = [&](float x, float y) {
    // Screen y grows downwards, hence the 1 minus: a value of 0 lies on the bottom edge and y_max
    // on the top. Points outside the scale are held at the border, such as best points shifted
    // before time 0.
    return Vector2{plot.x + plot.width * std::clamp(x / x_max, 0.0f, 1.0f),
                   plot.y + plot.height * (1 - std::clamp(y / y_max, 0.0f, 1.0f))};
  };
  // The moments of today's pull, named where they stand.
  int row = 0;
  for (const ReplayEvent& e : pull->events) {
    if (e.kind == ReplayEventKind::start) continue;
    const float ex = by_distance ? e.distance_ft : e.t;
    const Vector2 p = place(ex, 0);
    Polyline({{p.x, plot.y}, {p.x, plot.y + plot.height}}, 1.5f * s, kMark, 4 * s);
    // Names step through three heights, so marks close together overlap less; row counts only the
    // marks drawn.
    GUI::Label({p.x + 4 * s, plot.y + static_cast<float>(row % 3) * 24 * s, 200 * s, 24 * s},
               MarkName(e.kind), axis);
    ++row;
  }
  auto line = [&](const std::vector<TelemetryPoint>& curve, float thickness, Color color,
                  float dash) {
    std::vector<Vector2> points;
    points.reserve(curve.size());
    for (const TelemetryPoint& p : curve) points.push_back(place(p.x, p.y));
    Polyline(points, thickness, color, dash);
  };
  // The best goes first so that this pull's solid line stays on top where they cross.
  if (!best.empty()) line(best, 2.5f * s, kBestLine, 9 * s);
  line(today, 3 * s, kPullLine, 0);

  if (cursor_t) {
    const float t = cursor_t();
    // A negative time hides the cursor, and an empty recording has no frame to look up.
    if (t >= 0 && !pull->frames.empty()) {
      const ReplayFrame f = ReplayFrameAt(*pull, t);
      // The dot uses the replay's frame at t rather than the thinned curve, so it can sit slightly
      // off the line.
      const Vector2 p = place(by_distance ? FrameDistanceFeet(f) : t, ChannelValue(f, channel));
      GUI::Line({p.x, plot.y}, {p.x, plot.y + plot.height}, 2 * s, pal::kAccent);
      GUI::Circle(p, 6 * s, pal::kAccent);
    }
  }
}

}  // namespace fp
