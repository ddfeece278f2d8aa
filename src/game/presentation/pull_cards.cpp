/*
 * Two late per-frame steps that derive one widget's look from another's: a percentage from a
 * slider, and strip and place colours from each results row's text colour.
 */
#include "game/presentation/pull_cards.h"

#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"

#include <cmath>
#include <string>

namespace fp {

namespace pal = palette;

void SliderReadout::LateUpdate() {
  if (!slider || !label) return;
  label->text =
      std::to_string(static_cast<int>(std::lround(slider->normalizedValue() * 100))) + "%";
}

void ResultsRows::LateUpdate() {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i] || !strips[i]) continue;
    const Color c = rows[i]->style.color;
    // Thresholds accept a range of blues, while white fails on its red and green.
    const bool players = c.b > 0.5f && c.r < 0.5f && c.g < 0.5f;
    strips[i]->background = players ? pal::kHighlight : pal::kPanelLight;
    // Amber on the light strip would be lost; the place goes dark there.
    if (places[i]) places[i]->style.color = players ? pal::kPanel : pal::kAccent;
    if (places[i]) places[i]->style.shadow = !players;
  }
}

}  // namespace fp
