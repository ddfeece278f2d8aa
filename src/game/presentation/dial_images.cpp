// The dashboard's dial, needle, lamp and bar images, drawn pixel by pixel with
// soft edges, so they need no image files.
#include "engine/core/math.h"
#include "game/presentation/dashboard.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace fp {
namespace {

// 5 x 7 glyphs, one string of five '#' or '.' per row, top row first.
struct Glyph {
  char c;
  const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
};

// A linear search that matches case exactly and returns null for a character with no glyph, such
// as 'D' or a lower-case 'a'. Text draws nothing for those.
const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// Paints `c` over the pixel with coverage `a`.
void Blend(Texture& t, int x, int y, Color c, float a) {
  // Clipping here lets Line and Text pass boxes that reach beyond the texture.
  if (a <= 0 || x < 0 || y < 0 || x >= t.width() || y >= t.height()) return;
  a = std::min(a, 1.0f) * c.a;
  const Color under = t.GetPixel(x, y);
  // Source-over blending with straight alpha, so mix divides by the combined alpha. Half coverage
  // of an opaque colour on an empty pixel gives alpha 0.5 and the full colour, not a darkened one.
  const float out_a = a + under.a * (1 - a);
  // With both alphas zero, mix would divide by zero.
  if (out_a <= 0) return;
  const auto mix = [&](float top, float bottom) {
    return (top * a + bottom * under.a * (1 - a)) / out_a;
  };
  t.SetPixel(x, y, {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b), out_a});
}

// Coverage of a pixel whose centre lies `d` px inside (positive) a shape's edge.
float Coverage(float d) {
  // The ramp is one pixel wide: d = -0.5 gives 0, the edge itself 0.5, and d = 0.5 gives 1.
  return std::clamp(d + 0.5f, 0.0f, 1.0f);
}

// Distance from p to the nearest point of the segment. Clamping t to the ends is what gives Line
// its round caps, and a segment of zero length counts as a point.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
  return glm::length(p - (a + ab * t));
}

void Line(Texture& t, Vector2 a, Vector2 b, float width, Color c) {
  const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - width));
  const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + width));
  const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - width));
  const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + width));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Distances are measured from the pixel's centre, half a pixel in from its corner.
      const Vector2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      Blend(t, x, y, c, Coverage(width / 2 - SegmentDistance(p, a, b)));
    }
}

// A ring between radii r0 and r1, or a disc with r0 = 0, between two angles
// (degrees clockwise from straight up); a full turn when from == to.
void Ring(Texture& t, Vector2 centre, float r0, float r1, float from, float to, Color c) {
  const bool full = from == to;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      const Vector2 p(static_cast<float>(x) + 0.5f - centre.x,
                      static_cast<float>(y) + 0.5f - centre.y);
      const float r = glm::length(p);
      float cover = Coverage(std::min(r1 - r, r0 > 0 ? r - r0 : 1e6f));
      if (cover <= 0) continue;
      if (!full) {
        // Image y runs down, hence -p.y: a point above the centre gives 0 and one to the right
        // gives 90. The loops then shift the angle by whole turns into from..from + 360, so with
        // from = -120 an angle of -150 becomes 210.
        float angle = std::atan2(p.x, -p.y) * 180 / kPi;  // clockwise from up
        while (angle < from) angle += 360;
        while (angle > from + 360) angle -= 360;
        // Pixels per degree at this radius, about 1 at r = 57. It turns the angular distance to
        // each end into pixels, so Coverage can soften the ends like the rims.
        const float arc_px = r * kPi / 180;
        cover *= std::min(Coverage((angle - from) * arc_px), Coverage((to - angle) * arc_px));
      }
      Blend(t, x, y, c, cover);
    }
}

// Text centred on `centre`, each glyph pixel `scale` px square.
void Text(Texture& t, std::string_view text, Vector2 centre, float scale, Color c) {
  // Five columns and one blank make six units per character. The width leaves out the last blank:
  // three characters at scale 2 take 36 - 2 = 34 px.
  const float advance = 6 * scale;
  const float width = advance * static_cast<float>(text.size()) - scale;
  float left = centre.x - width / 2;
  const float top = centre.y - 3.5f * scale;
  for (char ch : text) {
    if (const Glyph* g = FindGlyph(ch)) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          if (g->rows[row][col] != '#') continue;
          const float x0 = left + static_cast<float>(col) * scale;
          const float y0 = top + static_cast<float>(row) * scale;
          // A scaled glyph pixel need not line up with the texture's pixels, so each is weighted
          // by the area covered. At scale 1.5 from x0 = 10, column 10 gets 1 and column 11 gets
          // 0.5.
          for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y0 + scale)); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x0 + scale)); ++x) {
              const float cx = std::min(static_cast<float>(x) + 1, x0 + scale) -
                               std::max(static_cast<float>(x), x0);
              const float cy = std::min(static_cast<float>(y) + 1, y0 + scale) -
                               std::max(static_cast<float>(y), y0);
              Blend(t, x, y, c, std::max(cx, 0.0f) * std::max(cy, 0.0f));
            }
        }
    }
    // Characters without a glyph still advance, leaving a gap as wide as a letter.
    left += advance;
  }
}

// Uses Ring's angle convention, so ticks and labels line up with the red band: 90 degrees at
// radius 10 from (50, 50) is (60, 50).
Vector2 OnCircle(Vector2 centre, float radius, float degrees) {
  const float a = degrees * kPi / 180;
  return {centre.x + std::sin(a) * radius, centre.y - std::cos(a) * radius};
}

// The pixels must start at zero because Blend reads what lies beneath. The callers draw first and
// then call Apply.
std::shared_ptr<Texture> Blank(int w, int h, const char* name) {
  auto t = std::make_shared<Texture>(w, h);
  t->name = name;
  t->wrap = TextureWrap::clamp;
  t->mipmaps = false;
  std::fill(t->pixels().begin(), t->pixels().end(), uint8_t{0});
  return t;
}

}  // namespace

// Later shapes cover earlier ones: bezel, face, red band, ticks, then text. Lengths are shares of
// the texture size, so the look holds at other sizes.
std::shared_ptr<Texture> MakeDialTexture(const DialLook& look) {
  const int n = std::max(look.size, 32);
  auto t = Blank(n, n, "Dashboard/dial");
  const float s = static_cast<float>(n);
  const Vector2 c(s / 2, s / 2);
  // The one-pixel inset leaves room for the soft edge inside the texture.
  const float outer = s / 2 - 1;
  Ring(*t, c, 0, outer, 0, 0, look.bezel);
  Ring(*t, c, 0, outer - s * 0.035f, 0, 0, look.face);
  const float mark_outer = outer - s * 0.06f;
  // The red band is skipped at red_from = 1 for a second reason: its two angles would be equal,
  // which Ring draws as a full circle.
  const float end = look.start_angle + look.sweep;
  if (look.red_from < 1)
    Ring(*t, c, mark_outer - s * 0.045f, mark_outer, look.start_angle + look.sweep * look.red_from,
         end, look.red);
  // Six major by five minor ticks make 30 steps and 31 marks, both ends included, and every fifth
  // mark is major. The lower limit of 1 keeps the divisions below from dividing by zero.
  const int steps = std::max(look.major_ticks, 1) * std::max(look.minor_ticks, 1);
  for (int i = 0; i <= steps; ++i) {
    const bool major = i % std::max(look.minor_ticks, 1) == 0;
    const float angle = look.start_angle + look.sweep * static_cast<float>(i) / steps;
    const float inner = mark_outer - s * (major ? 0.09f : 0.045f);
    Line(*t, OnCircle(c, inner, angle), OnCircle(c, mark_outer, angle),
         s * (major ? 0.018f : 0.008f), look.marks);
  }
  // Glyph pixels never shrink below one texture pixel; a 220 px dial uses 2.
  const float glyph = std::max(1.0f, s / 110);
  // A label_step of 2 with six major ticks labels ticks 0, 2, 4 and 6. Raising a step of 0 to 1
  // keeps the loop from running forever.
  for (int i = 0; i <= look.major_ticks; i += std::max(look.label_step, 1)) {
    const float angle = look.start_angle + look.sweep * static_cast<float>(i) / look.major_ticks;
    const std::string label = std::to_string(i * look.label_value);
    Text(*t, label, OnCircle(c, mark_outer - s * 0.17f, angle), glyph, look.marks);
  }
  Text(*t, look.caption, {c.x, c.y - s * 0.17f}, glyph * 0.8f, look.marks);
  t->Apply();
  return t;
}

// The needle points straight up, angle 0 of Ring and OnCircle, with its hub at the texture's
// centre.
std::shared_ptr<Texture> MakeNeedleTexture(int size, Color color) {
  const int n = std::max(size, 16);
  auto t = Blank(n, n, "Dashboard/needle");
  const float s = static_cast<float>(n);
  const Vector2 c(s / 2, s / 2);
  // A tapered pointer: a wide short tail, a thin long blade.
  Line(*t, {c.x, c.y + s * 0.08f}, {c.x, c.y - s * 0.25f}, s * 0.028f, color);
  Line(*t, {c.x, c.y - s * 0.25f}, {c.x, c.y - s * 0.41f}, s * 0.016f, color);
  // The hub goes on after the blade to cover it at the pivot, and keeps its own greys whatever the
  // needle's colour.
  Ring(*t, c, 0, s * 0.05f, 0, 0, {0.15f, 0.15f, 0.16f, 1});
  Ring(*t, c, 0, s * 0.025f, 0, 0, {0.6f, 0.6f, 0.62f, 1});
  t->Apply();
  return t;
}

std::shared_ptr<Texture> MakeLampTexture(int size, Color color, const std::string& caption) {
  const int n = std::max(size, 16);
  auto t = Blank(n, n, "Dashboard/lamp");
  const float s = static_cast<float>(n);
  const Vector2 c(s / 2, s / 2);
  Ring(*t, c, 0, s / 2 - 1, 0, 0, {0.08f, 0.08f, 0.08f, 0.9f});
  // The coloured disc stops short of the dark one beneath, which leaves a rim: at 60 px the radii
  // are 24 and 29.
  Ring(*t, c, 0, s / 2 - s * 0.1f, 0, 0, color);
  Text(*t, caption, c, std::max(1.0f, s / 28), {0.05f, 0.05f, 0.05f, 1});
  t->Apply();
  return t;
}

// SetPixel stores the colour directly, alpha included, since a solid fill has no edges to blend.
std::shared_ptr<Texture> MakeBarTexture(int width, int height, Color color) {
  auto t = Blank(std::max(width, 1), std::max(height, 1), "Dashboard/bar");
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, color);
  t->Apply();
  return t;
}

}  // namespace fp
