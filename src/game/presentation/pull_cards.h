#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <array>

namespace fp {

class UILabel;
class UIPanel;
class UISlider;

// Shows a slider's setting as a percentage beside its caption (the track-condition card).
class SliderReadout : public Component {
 public:
  Ref<UISlider> slider;
  Ref<UILabel> label;
  void LateUpdate() override;
};

// Lays a light strip under the results row written in the player's colour (blue text), so the
// player's own place stands out; the other rows sit on dark strips.
class ResultsRows : public Component {
 public:
  std::array<Ref<UILabel>, 6> rows;
  std::array<Ref<UILabel>, 6> places;
  std::array<Ref<UIPanel>, 6> strips;
  void LateUpdate() override;
};

}  // namespace fp
