#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace fp {

enum class TextAlign { left, center, right };

struct TextStyle {
  float size = 18;  // pixels
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::left;
  bool bold = false;
  bool shadow = false;   // effectColor drawn once, down and to the right
  bool outline = false;  // effectColor drawn all round the glyphs; takes the place of the shadow
  Color effectColor{0, 0, 0, 0.63f};
};

// Immediate-mode drawing for OnGUI: texts and boxes in screen rectangles, in
// pixels with the origin at the top-left corner. Without a window nothing is
// drawn, but every label is still recorded, so headless tests can read what a
// player would have seen this frame.
class GUI {
 public:
  // Texts split at "\n" are laid out line by line, each line aligned on its own, and the
  // block is centred vertically in the rect.
  static void Label(Rect rect, std::string_view text, const TextStyle& style = {});
  static void Box(Rect rect, Color color, float corner_radius = 0);  // radius in pixels
  static void GradientBox(Rect rect, Color top, Color bottom);
  static Vector2 TextSize(std::string_view text, const TextStyle& style);

  static const std::vector<std::string>& labelsThisFrame();
  static bool LabelShown(std::string_view fragment);

  // Called by the app around the GUI pass; `draw` says whether a window is open.
  static void BeginFrame(bool draw);
  static void EndFrame();
  // Loads the game's fonts into the GUI context; the window calls it once.
  static bool LoadFonts(const std::string& regular_ttf, const std::string& bold_ttf);
};

}  // namespace fp
