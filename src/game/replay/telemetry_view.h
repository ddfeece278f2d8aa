#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "game/replay/replay.h"
#include "game/replay/telemetry.h"

#include <functional>
#include <optional>

namespace fp {

// Six charts of a pull: speed, engine speed, heat, boost, clutch pedal and sled load against
// the distance (or the time, X switches), with the personal best at this vehicle and level
// beside it and the moments of the pull marked. The curves differ by more than colour: the
// pull is a solid line, the best a dashed one, and each mark carries its name.
class TelemetryView : public Component {
 public:
  const Replay* pull = nullptr;  // owned by whoever shows the view
  bool by_distance = true;
  // Where the replay is, in s, for a cursor line; empty or negative for none.
  std::function<float()> cursor_t;
  int depth = -10;  // over the driving screen's gauges

  void SetBest(Replay best);
  void Start() override;
  const std::optional<Replay>& best() const { return best_; }
  void Update() override;
  void OnGUI() override;

  // Where the panel lies: in the reference frame, and on the screen.
  Rect panel{36, 320, 1520, 740};
  UIWidget::Anchor panel_anchor = UIWidget::Anchor::bottom_left;
  Rect PanelRect() const;

 private:
  void DrawChart(Rect area, TelemetryChannel channel);

  std::optional<Replay> best_;
  Ref<UIButton> axis_button_;
};

}  // namespace fp
