/*
 * Paints race numbers and class badges into one 1024 x 1024 texture and builds the quads that show
 * its cells. Figures are lists of strokes, and a pixel's ink comes from its distance to the
 * nearest stroke, so no font or image is loaded. A caller picks cells with NumberCell and
 * BadgeCell, gathers spots with Flanks and Top, and hands both to BuildMesh, whose texture
 * coordinates follow the layout Atlas paints. The glyphs, atlas and material are function-local
 * statics, built on first use and shared from then on.
 */
#include "content/vehicle_decals.h"

#include "engine/render/mesh_building.h"
#include "engine/render/texture_painting.h"
#include "game/common/classes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace fp::decals {
namespace {

// Figures and letters drawn as strokes on a grid 4 wide and 6 high (y up), each stroke a line
// between two grid points, thickened into a capsule when painted.
struct Stroke {
  float x0, y0, x1, y1;
};
struct Glyph {
  char c;
  std::vector<Stroke> strokes;
};

// Holds the ten figures and just the letters the badge texts use. A new badge with another letter
// needs its glyph added here, because Ink skips an unknown character and leaves a gap in its
// place.
const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = {
      {'0',
       {{1, 0, 3, 0},
        {3, 0, 4, 1},
        {4, 1, 4, 5},
        {4, 5, 3, 6},
        {3, 6, 1, 6},
        {1, 6, 0, 5},
        {0, 5, 0, 1},
        {0, 1, 1, 0}}},
      {'1', {{2, 0, 2, 6}, {2, 6, 0.8f, 4.8f}, {0.8f, 0, 3.2f, 0}}},
      {'2', {{0, 6, 4, 6}, {4, 6, 4, 3}, {4, 3, 0, 3}, {0, 3, 0, 0}, {0, 0, 4, 0}}},
      {'3', {{0, 6, 4, 6}, {4, 6, 4, 0}, {4, 0, 0, 0}, {1, 3, 4, 3}}},
      {'4', {{0, 6, 0, 3}, {0, 3, 4, 3}, {4, 6, 4, 0}}},
      {'5', {{4, 6, 0, 6}, {0, 6, 0, 3}, {0, 3, 4, 3}, {4, 3, 4, 0}, {4, 0, 0, 0}}},
      // A 6 and a 9 lean their stems, so that neither reads as a 5 or an 8.
      {'6', {{0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}, {0, 3, 0, 0}, {0, 2, 3, 6}}},
      {'7', {{0, 6, 4, 6}, {4, 6, 1.5f, 0}}},
      // A narrower upper loop, so that an 8 never reads as a B.
      {'8',
       {{1, 0, 3, 0},
        {3, 0, 4, 1},
        {4, 1, 4, 2},
        {4, 2, 3, 3},
        {3, 3, 1, 3},
        {1, 3, 0, 2},
        {0, 2, 0, 1},
        {0, 1, 1, 0},
        {1, 3, 0.5f, 3.6f},
        {0.5f, 3.6f, 0.5f, 5.3f},
        {0.5f, 5.3f, 1.2f, 6},
        {1.2f, 6, 2.8f, 6},
        {2.8f, 6, 3.5f, 5.3f},
        {3.5f, 5.3f, 3.5f, 3.6f},
        {3.5f, 3.6f, 3, 3}}},
      {'9', {{0, 3, 4, 3}, {4, 3, 4, 6}, {4, 6, 0, 6}, {0, 6, 0, 3}, {4, 4, 1, 0}}},
      {'W', {{0, 6, 1, 0}, {1, 0, 2, 3}, {2, 3, 3, 0}, {3, 0, 4, 6}}},
      {'S', {{4, 6, 0, 6}, {0, 6, 0, 3}, {0, 3, 4, 3}, {4, 3, 4, 0}, {4, 0, 0, 0}}},
      {'T', {{0, 6, 4, 6}, {2, 6, 2, 0}}},
      {'D', {{0, 0, 0, 6}, {0, 6, 3, 6}, {3, 6, 4, 5}, {4, 5, 4, 1}, {4, 1, 3, 0}, {3, 0, 0, 0}}},
      {'F', {{0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}}},
      {'E', {{0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}, {0, 0, 4, 0}}},
      {'M', {{0, 0, 0, 6}, {0, 6, 2, 3}, {2, 3, 4, 6}, {4, 6, 4, 0}}},
      {'I', {{2, 0, 2, 6}, {1, 0, 3, 0}, {1, 6, 3, 6}}},
      {'P', {{0, 0, 0, 6}, {0, 6, 4, 6}, {4, 6, 4, 3}, {4, 3, 0, 3}}},
      {'L', {{0, 6, 0, 0}, {0, 0, 4, 0}}},
      {'U', {{0, 6, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 6}}},
      {'G', {{4, 6, 0, 6}, {0, 6, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 2, 3}}},
  };
  return glyphs;
}

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : Glyphs())
    if (g.c == c) return &g;
  return nullptr;
}

// Each class's badge: its short name and colour, in the order of kVehicleClasses.
struct Badge {
  std::string_view class_name;
  std::string_view text;
  Color color;
};
// An entry's position is its cell: entry 0 is cell 100, entry 11 is cell 111. BadgeCell and
// PaintCell both count this way, so entries can move only together with nothing else storing a
// cell number.
constexpr std::array<Badge, 12> kBadges = {{
    {"Work Stock Truck", "WST", {0.13f, 0.36f, 0.72f, 1}},
    {"Super Stock Truck", "SST", {0.55f, 0.12f, 0.62f, 1}},
    {"TWD Truck", "TWD", {0.80f, 0.42f, 0.05f, 1}},
    {"Super Modified FWD Truck", "FWD", {0.10f, 0.52f, 0.50f, 1}},
    {"Super Semi", "SEMI", {0.20f, 0.20f, 0.24f, 1}},
    {"Super Farm", "SF", {0.16f, 0.50f, 0.18f, 1}},
    {"Pro Stock", "PS", {0.74f, 0.10f, 0.10f, 1}},
    {"Super Stock", "SS", {0.08f, 0.24f, 0.55f, 1}},
    {"Limited Modified", "LM", {0.62f, 0.50f, 0.05f, 1}},
    {"Mini Modified", "MM", {0.45f, 0.20f, 0.60f, 1}},
    {"Unlimited Modified", "UM", {0.70f, 0.16f, 0.36f, 1}},
    {"Garden", "GT", {0.30f, 0.55f, 0.12f, 1}},
}};

// Projects the point onto the stroke and clamps to its ends, which gives the rounded caps. For the
// stroke (2, 0)-(2, 6) and the point (3, 3), t is 18 / 36 = 0.5, the nearest point is (2, 3) and
// the distance 1. A stroke of no length counts as a point instead of dividing by zero.
float SegmentDistance(float px, float py, const Stroke& s) {
  const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = px - (s.x0 + t * dx), ey = py - (s.y0 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// How much of the pixel at (x, y) (cell pixels, y up) the text's strokes cover, 0 to 1.
float Ink(std::string_view text, float x, float y, float glyph_height) {
  const float unit = glyph_height / 6.0f;  // pixels per grid step
  const float advance = 6.0f * unit;       // a glyph and its gap
  // The last glyph has no gap after it, hence the two steps taken off. For "42" at height 42 a
  // step is 7 pixels, the width 2 * 42 - 14 = 70, and the text starts at x = 29 and y = 11.
  const float width = advance * static_cast<float>(text.size()) - 2.0f * unit;
  const float x0 = (kCellWidth - width) * 0.5f, y0 = (kCellHeight - glyph_height) * 0.5f;
  const float half_stroke = 0.62f * unit;
  float best = 1e9f;
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = FindGlyph(text[i]);
    if (!g) continue;
    const float gx = (x - x0 - advance * static_cast<float>(i)) / unit, gy = (y - y0) / unit;
    // Strokes lie between 0 and 4 across and reach only about 0.7 steps further once thickened, so
    // a glyph this far off cannot touch the pixel.
    if (gx < -2 || gx > 6) continue;
    for (const Stroke& s : g->strokes) best = std::min(best, SegmentDistance(gx, gy, s) * unit);
  }
  // The half pixel on either side of the stroke's edge softens it: ink is 0.5 exactly on the edge.
  // Text with no known glyph leaves `best` huge and gives 0.
  return std::clamp(half_stroke + 0.5f - best, 0.0f, 1.0f);
}

// Distance (pixels) inside a rounded rectangle inset by `inset` from the cell's edges; negative
// outside.
float Inside(float x, float y, float inset, float radius) {
  // hx and hy are the half sizes of the rectangle on which the corner circles are centred. With
  // inset 5 and radius 10 they are 49 and 17, so the cell's centre gives 27 and the middle of its
  // left edge gives -5.
  const float hx = kCellWidth * 0.5f - inset - radius, hy = kCellHeight * 0.5f - inset - radius;
  const float qx = std::max(std::abs(x - kCellWidth * 0.5f) - hx, 0.0f);
  const float qy = std::max(std::abs(y - kCellHeight * 0.5f) - hy, 0.0f);
  const float outside = std::sqrt(qx * qx + qy * qy) - radius;
  const float inner = std::min(
      std::max(std::abs(x - kCellWidth * 0.5f) - hx, std::abs(y - kCellHeight * 0.5f) - hy), 0.0f);
  return -(outside + inner);
}

Color PaintCell(int cell, float x, float y) {
  const Color black{0.05f, 0.05f, 0.06f, 1}, white{0.96f, 0.96f, 0.94f, 1};
  if (cell < kFirstBadge) {
    const std::string text = std::to_string(std::clamp(cell, 0, 99));
    const float field = std::clamp(Inside(x, y, 5, 10) + 0.5f, 0.0f, 1.0f);
    const Color plate = paint::Mix(black, white, field);
    return paint::Mix(plate, black, Ink(text, x, y, 42));
  }
  const int index = cell - kFirstBadge;
  // The atlas has 128 cells and the badges end at 111, so the remaining cells are plain black.
  if (index >= static_cast<int>(kBadges.size())) return black;
  const Badge& badge = kBadges[static_cast<size_t>(index)];
  // A white keyline a little inside the edge frames the class colour.
  const float d = Inside(x, y, 3, 12);
  // The line is centred 4 pixels inside the shape, 7 from the cell's straight edges; it is full
  // within half a pixel of that and gone at 1.5.
  const float line = std::clamp(1.5f - std::abs(d - 4.0f), 0.0f, 1.0f);
  // Pixels outside the rounded shape get a darker shade, since the atlas is opaque and the quad's
  // corners stay visible.
  Color c = d < 0 ? paint::Scale(badge.color, 0.6f) : badge.color;
  c = paint::Mix(c, white, line);
  // At height 34 "SEMI" would be about 125 pixels wide in a cell of 128, before its strokes are
  // thickened; at 30 it is 110.
  const float glyph = badge.text.size() > 3 ? 30.0f : 34.0f;
  return paint::Mix(c, white, Ink(badge.text, x, y, glyph));
}

}  // namespace

int NumberCell(int number) {
  return std::clamp(number, 0, 99);
}

int BadgeCell(std::string_view class_name) {
  for (size_t i = 0; i < kBadges.size(); ++i)
    if (kBadges[i].class_name == class_name) return kFirstBadge + static_cast<int>(i);
  return -1;
}

std::string_view BadgeText(std::string_view class_name) {
  for (const Badge& b : kBadges)
    if (b.class_name == class_name) return b.text;
  return {};
}

// Must count cells as Atlas does, row by row from v = 0. Cell 103 is column 7 of row 12, giving u
// 0.875 to 1 and v 0.75 to 0.8125.
Vector4 CellRect(int cell) {
  const int column = cell % kColumns, row = cell / kColumns;
  const float u0 = static_cast<float>(column) / kColumns;
  const float v0 = static_cast<float>(row) / kRows;
  return {u0, v0, u0 + 1.0f / kColumns, v0 + 1.0f / kRows};
}

int VehicleNumber(int model_number, std::string_view id) {
  // Zero or less means the model names no number; anything above 99 becomes 99, the last number
  // cell.
  if (model_number > 0) return std::min(model_number, 99);
  uint32_t h = 2166136261u;  // FNV-1a: the same id gives the same number on every machine
  // The cast to an unsigned byte matters for ids outside ASCII, as char is signed on some
  // platforms and would change the hash.
  for (const char c : id) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  // The remainder is 0 to 98, so the number is 1 to 99 and never 0. Two ids can share a number.
  return 1 + static_cast<int>(h % 99u);
}

TextureRef Atlas() {
  static const TextureRef atlas = [] {
    constexpr int kWidth = kColumns * kCellWidth, kHeight = kRows * kCellHeight;
    auto tex = std::make_shared<Texture>(kWidth, kHeight, [] {
      std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
      for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
          // Row 0 of the image is v = 0; a cell's text stands up towards higher v.
          const int cell = (py / kCellHeight) * kColumns + px / kCellWidth;
          // Samples at pixel centres, which keeps the shapes symmetrical within the cell.
          const float x = static_cast<float>(px % kCellWidth) + 0.5f;
          const float y = static_cast<float>(py % kCellHeight) + 0.5f;
          const Color c = PaintCell(cell, x, y);
          uint8_t* out = &pixels[(static_cast<size_t>(py) * kWidth + px) * 4];
          out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
          out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
          out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
          out[3] = 255;
        }
      }
      return pixels;
    });
    tex->name = "Vehicles/decals";
    tex->wrap = TextureWrap::clamp;
    return TextureRef(tex);
  }();
  return atlas;
}

MaterialRef Material() {
  static const MaterialRef m = [] {
    MaterialRef d = MakeLitMaterial("Decals", {1, 1, 1, 1});
    d->mainTexture = Atlas();
    d->smoothness = 0.7f;
    return d;
  }();
  return m;
}

void Flanks(std::vector<Spot>& spots, float half_width, float y, float z, float height,
            bool badge) {
  const float width = height * 2;  // the cells are twice as wide as high
  // The text direction flips with the side, so cross(up, right) is (s, 0, 0) and points outward on
  // both flanks. The 8 mm offset keeps the quad from lying in the body's own plane and flickering.
  for (const float s : {-1.0f, 1.0f})
    spots.push_back(
        {{s * (half_width + 0.008f), y, z}, {0, 0, s}, {0, 1, 0}, width, height, badge});
}

void Top(std::vector<Spot>& spots, Vector3 center, float height, bool badge, bool from_front) {
  // Right and up flip together, which is a half turn and not a mirror image, and the quad still
  // faces up.
  const float s = from_front ? -1.0f : 1.0f;
  spots.push_back(
      {center + Vector3(0, 0.008f, 0), {s, 0, 0}, {0, 0, s}, height * 2, height, badge});
}

MeshRef BuildMesh(const std::vector<Spot>& spots, int number_cell, int badge_cell) {
  auto mesh = std::make_shared<fp::Mesh>();
  mesh->name = "Decals";
  for (const Spot& s : spots) {
    const int cell = s.badge ? badge_cell : number_cell;
    // An unknown class has no badge cell; its badge spots are dropped and the numbers still drawn.
    if (cell < 0) continue;
    const Vector4 r = CellRect(cell);
    const Vector3 n = glm::normalize(glm::cross(s.up, s.right));
    const Vector3 rx = s.right * (s.width * 0.5f), uy = s.up * (s.height * 0.5f);
    // The corners run lower left, upper left, upper right, lower right. The lower edge takes v0
    // because a cell's text stands up towards higher v.
    const uint32_t a = mesh->AddVertex(s.center - rx - uy, n, {r.x, r.y});
    const uint32_t b = mesh->AddVertex(s.center - rx + uy, n, {r.x, r.w});
    const uint32_t c = mesh->AddVertex(s.center + rx + uy, n, {r.z, r.w});
    const uint32_t d = mesh->AddVertex(s.center + rx - uy, n, {r.z, r.y});
    Meshes::AddQuadFacing(*mesh, a, b, c, d, n);
  }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace fp::decals
