#pragma once

#include "engine/ui/widgets.h"

// The game's look: colours, text sizes, spacing and the styles of its panels and
// buttons, shared by every screen so the garage and the track read as one game.
// Sizes are in reference pixels of the 1920x1080 layout frame; a phone held
// sideways shows that frame about 15 cm wide, so body text stays at 36 or more.
namespace fp::palette {

// Dark slate panels over the 3-D scene, warm amber for what matters, green for go.
inline constexpr Color kPanel{0.055f, 0.07f, 0.095f, 0.88f};
inline constexpr Color kPanelLight{0.13f, 0.16f, 0.21f, 0.92f};  // rows and insets in a panel
inline constexpr Color kEdge{1, 1, 1, 0.14f};                    // hairline round panels
inline constexpr Color kAccent{0.98f, 0.72f, 0.12f, 1};          // amber: titles, values
inline constexpr Color kGo{0.16f, 0.62f, 0.28f, 1};              // the button that goes on
inline constexpr Color kButton{0.22f, 0.26f, 0.33f, 1};          // every other button
inline constexpr Color kDanger{0.85f, 0.2f, 0.16f, 1};
inline constexpr Color kText{0.96f, 0.97f, 0.98f, 1};
inline constexpr Color kTextDim{0.68f, 0.72f, 0.78f, 1};
inline constexpr Color kShadow{0, 0, 0, 0.75f};
inline constexpr Color kHighlight{0.93f, 0.95f, 0.98f, 0.95f};  // a light strip under a marked row

// Text sizes.
inline constexpr float kTitle = 60;
inline constexpr float kHeading = 44;
inline constexpr float kBody = 38;
inline constexpr float kSmall = 30;
inline constexpr float kButtonText = 44;

// Spacing.
inline constexpr float kMargin = 36;   // from the screen's edges
inline constexpr float kGap = 24;      // between neighbours
inline constexpr float kPadding = 40;  // inside a panel
inline constexpr float kRadius = 22;   // panel corners
inline constexpr float kButtonRadius = 18;
inline constexpr float kButtonHeight = 120;  // a thumb's width and then some

inline TextStyle Text(float size, Color color = kText, TextAlign align = TextAlign::left,
                      bool bold = false) {
  TextStyle style;
  style.size = size;
  style.color = color;
  style.align = align;
  style.bold = bold;
  style.shadow = true;
  style.effectColor = kShadow;
  return style;
}

inline void StylePanel(UIPanel& panel) {
  panel.background = kPanel;
  panel.cornerRadius = kRadius;
  panel.outline = kEdge;
  panel.outlineWidth = 2;
}

inline void StyleButton(UIButton& button, Color fill = kButton) {
  button.background = fill;
  button.cornerRadius = kButtonRadius;
  button.outline = {1, 1, 1, 0.22f};
  button.outlineWidth = 2;
  button.style = Text(kButtonText, kText, TextAlign::center, true);
}

inline void StyleSlider(UISlider& slider) {
  slider.track = {0.02f, 0.03f, 0.04f, 0.8f};
  slider.fill = kAccent;
  slider.cornerRadius = 14;
  if (UIButton* thumb = slider.EnsureThumb()) {
    thumb->background = kText;
    thumb->pressedBackground = {0.85f, 0.87f, 0.9f, 1};
    thumb->cornerRadius = 14;
    thumb->outline = {0, 0, 0, 0.55f};
    thumb->outlineWidth = 3;
  }
}

}  // namespace fp::palette
