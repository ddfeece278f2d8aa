#pragma once

#include "engine/core/math.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Texture;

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

// A 2-D affine map of GUI pixels: p' = (a x + c y + tx, b x + d y + ty).
struct GuiMatrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  // This map applied after `inner`.
  GuiMatrix operator*(const GuiMatrix& inner) const;
  // A turn of `angle_deg` about `pivot`; positive angles turn clockwise on the screen, as the
  // GUI's y axis points down.
  static GuiMatrix Rotation(float angle_deg, Vector2 pivot);
};

// Immediate-mode drawing for OnGUI: texts, boxes, images and shapes in screen
// rectangles, in pixels with the origin at the top-left corner.
//
// Order: every call is recorded with the current `GUI::depth` and the current
// drawing transform; at the end of the GUI pass the records are drawn from
// the highest depth to the lowest, so lower depths lie on top, and calls of
// the same depth keep their order. Depth carries over from one OnGUI to the
// next: a component that cares sets it first thing.
//
// Transform: PushRotation turns everything drawn until the matching
// PopRotation about a pivot (a dial's needle, a tilted dashboard). Pushes nest,
// the newest innermost; RotationScope pops at the end of its block.
//
// Without a window nothing is drawn, but every label is still recorded, so
// headless tests can read what a player would have seen this frame, and the
// transform stack works the same.
//
// Once a few frames have run, a pass allocates nothing: the label texts, the records and
// their texts and points keep their storage from one frame to the next.
class GUI {
 public:
  static inline int depth = 0;

  // Texts split at "\n" are laid out line by line, each line aligned on its own, and the
  // block is centred vertically in the rect.
  static void Label(Rect rect, std::string_view text, const TextStyle& style = {});
  static void Box(Rect rect, Color color, float corner_radius = 0);  // radius in pixels
  static void BoxOutline(Rect rect, Color color, float corner_radius, float thickness);
  static void GradientBox(Rect rect, Color top, Color bottom);
  // The whole texture stretched over the rect and multiplied by `tint`. Without a way to
  // show textures (no window) only the rect's place is kept.
  static void DrawTexture(Rect rect, const Texture& texture, Color tint = {1, 1, 1, 1},
                          float corner_radius = 0);
  static void Circle(Vector2 centre, float radius, Color color);
  // An arc of a ring from `from_deg` to `to_deg`, angles clockwise from straight up.
  static void Arc(Vector2 centre, float radius, float from_deg, float to_deg, float thickness,
                  Color color);
  static void Line(Vector2 from, Vector2 to, float thickness, Color color);
  // A filled convex polygon, points in order round it.
  static void ConvexPolygon(std::span<const Vector2> points, Color color);
  static Vector2 TextSize(std::string_view text, const TextStyle& style);

  static void PushRotation(float angle_deg, Vector2 pivot);
  static void PopRotation();
  // The transform the next call is drawn with.
  static const GuiMatrix& matrix();

  static const std::vector<std::string>& labelsThisFrame();
  static bool LabelShown(std::string_view fragment);
  // How many shapes, texts and images were recorded this frame, drawn or not.
  static int RecordedThisFrame();
  // Main-thread CPU time of the last whole GUI pass, from BeginFrame to the end of EndFrame:
  // every OnGUI and the making of the draw lists, in seconds. Measured only while
  // MeasurePassCpu is on (benchmarks turn it on; reading the clock costs a frame more than
  // the figure is worth), otherwise 0.
  static double LastPassCpuSeconds();
  static void MeasurePassCpu(bool measure);

  // Called by the app around the GUI pass; `draw` says whether a window is open.
  static void BeginFrame(bool draw);
  static void EndFrame();
  // Loads the game's fonts into the GUI context; the window calls it once.
  static bool LoadFonts(const std::string& regular_ttf, const std::string& bold_ttf);
  // How a texture becomes something the draw lists can show (the renderer's handle for it).
  // Until one is set, DrawTexture draws nothing.
  using TextureResolver = void* (*)(const Texture& texture, void* context);
  static void SetTextureResolver(TextureResolver resolver, void* context);
};

// Turns what is drawn in its block about a pivot.
class RotationScope {
 public:
  RotationScope(float angle_deg, Vector2 pivot) { GUI::PushRotation(angle_deg, pivot); }
  ~RotationScope() { GUI::PopRotation(); }
  RotationScope(const RotationScope&) = delete;
  RotationScope& operator=(const RotationScope&) = delete;
};

}  // namespace fp
