/*
 * Collects GUI calls as records during a pass and turns them into ImGui draw commands at its end.
 * Drawing calls go through Add, which stamps a record with the current depth and the top
 * transform; EndFrame sorts the records by depth, draws them into the foreground draw list and
 * then moves their vertices by the stored transform. Everything lives in one static GuiState,
 * whose strings, records and vectors are reused from frame to frame. BeginFrame has to come before
 * the calls and EndFrame after them, because only between the two can the drawing flag be on. With
 * drawing off, labels and the call count are still kept, but no records are made.
 */
#include "engine/ui/gui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>

namespace fp {
namespace {

// Fonts are rasterised at two sizes: small texts use the small bake, which stays crisp when
// scaled down a little, everything else the large one.
constexpr float kSmallBakeSize = 28;
constexpr float kLargeBakeSize = 72;

enum class Kind { label, box, outline, gradient, image, circle, arc, line, polygon };

// One thing to draw, kept until the end of the GUI pass so that depths can be sorted.
struct Record {
  Kind kind;
  int depth;
  GuiMatrix matrix;
  // Circles and arcs keep only their centre here, in x and y. A line keeps its start there and its
  // signed extent in width and height.
  Rect rect{};
  Color color{};
  Color color2{};  // gradient bottom
  // Corner radius for boxes, outlines and images; the shape's own radius for circles and arcs.
  float radius = 0;
  float thickness = 0;
  float from_deg = 0, to_deg = 0;
  std::string text;
  TextStyle style;
  void* texture = nullptr;
  std::vector<Vector2> points;
};

struct GuiState {
  bool drawing = false;
  std::vector<std::string> labels;
  std::vector<std::string> spare_labels;  // last frame's texts, kept for their storage
  // records[0, record_count) are this frame's; the rest wait to be used again.
  std::vector<Record> records;
  size_t record_count = 0;
  std::vector<uint32_t> order;    // records in drawing order
  std::vector<ImVec2> im_points;  // a polygon's points as ImGui takes them
  // Starts with the identity so that back() is valid even before the first BeginFrame.
  std::vector<GuiMatrix> matrices{GuiMatrix{}};
  // Counts calls with drawing off too, so it can be above record_count.
  int recorded = 0;
  ImFont* regular[2] = {};  // small, large
  ImFont* bold[2] = {};
  GUI::TextureResolver resolver = nullptr;
  void* resolver_context = nullptr;
  bool measure = false;
  double pass_start = 0;  // thread CPU seconds at BeginFrame
  double last_pass = 0;
};

// CPU time of the calling thread, so time spent waiting is left out. Two readings can be
// subtracted only if both were taken on the same thread.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Built on the first call. Nothing here locks, so GUI calls belong on one thread.
GuiState& State() {
  static GuiState state;
  return state;
}

ImU32 ToImColor(Color c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 V(Vector2 p) {
  return {p.x, p.y};
}

ImFont* FontFor(const TextStyle& style) {
  GuiState& s = State();
  // The small bake serves sizes up to 28 * 1.15 = 32.2: a 30 pixel text uses it slightly enlarged,
  // a 36 pixel one uses the large bake at half size.
  const int bake = style.size <= kSmallBakeSize * 1.15f ? 0 : 1;
  // A missing bold face falls back to the regular one of the same bake, and a missing regular one
  // to ImGui's current font.
  ImFont* font = style.bold && s.bold[bake] ? s.bold[bake] : s.regular[bake];
  return font ? font : ImGui::GetFont();
}

// Starts a record at the current depth and transform; nullptr when nothing is drawn.
Record* Add(Kind kind) {
  GuiState& s = State();
  ++s.recorded;
  if (!s.drawing) return nullptr;
  // Growing may move the records, so the pointer returned below holds only until the next Add;
  // callers fill it in at once.
  if (s.record_count == s.records.size()) s.records.emplace_back();
  Record& r = s.records[s.record_count++];
  // Everything but the text and points, whose storage is kept; those are set by their calls.
  r.rect = {};
  r.color = r.color2 = {};
  r.radius = r.thickness = r.from_deg = r.to_deg = 0;
  r.style = {};
  r.texture = nullptr;
  r.kind = kind;
  r.depth = GUI::depth;
  // A copy, so a later PopRotation does not change what was already recorded.
  r.matrix = s.matrices.back();
  return &r;
}

// Texts are split at "\n" and wrapped at word ends to the rect's width; every line so made
// is aligned on its own and the block is centred vertically.
void DrawLabel(ImDrawList* draw, const Record& r) {
  const TextStyle& style = r.style;
  const Rect& rect = r.rect;
  const std::string_view text = r.text;
  ImFont* font = FontFor(style);
  // Word wrapping takes this factor over the baked size (36 / 72 = 0.5), while measuring and
  // drawing take the size in pixels.
  const float scale = style.size / font->FontSize;
  struct Line {
    const char* begin;
    const char* end;
    float width;
  };
  // A fixed array keeps layout free of allocation; lines past the 32nd are not drawn.
  Line lines[32];
  int count = 0;
  const float line_height = style.size;
  for (size_t start = 0; count < 32;) {
    const size_t stop = text.find('\n', start);
    const char* begin = text.data() + start;
    const char* end =
        stop == std::string_view::npos ? text.data() + text.size() : text.data() + stop;
    // An empty line takes an entry of its own so that it keeps its height: "A\n\nB" makes three
    // lines and "A\n" two.
    if (begin == end) lines[count++] = {begin, end, 0};
    while (begin < end && count < 32) {
      // A rect with no width turns wrapping off, and only "\n" breaks lines.
      const char* wrap =
          rect.width > 0 ? font->CalcWordWrapPositionA(scale, begin, end, rect.width) : end;
      if (wrap == begin) wrap = begin + 1;  // a word longer than the rect goes on its own line
      // Spaces at a break count neither in this line's width nor at the start of the next, so
      // centred and right-aligned lines sit by their visible glyphs.
      const char* shown_end = wrap;
      while (shown_end > begin && shown_end[-1] == ' ') --shown_end;
      const float width = font->CalcTextSizeA(style.size, FLT_MAX, 0, begin, shown_end).x;
      lines[count++] = {begin, shown_end, width};
      begin = wrap;
      while (begin < end && *begin == ' ') ++begin;
    }
    if (stop == std::string_view::npos) break;
    start = stop + 1;
  }
  const ImU32 effect = ToImColor(style.effectColor);
  const ImU32 color = ToImColor(style.color);
  // Effect offset grows with the text but never falls below a pixel: size 48 gives 2, size 18
  // gives 1.
  const float d = std::max(1.0f, style.size / 24);
  // Three lines of 20 in a rect 100 high start 20 below its top. A block taller than the rect
  // spills out equally above and below.
  float y = rect.y + (rect.height - line_height * static_cast<float>(count)) * 0.5f;
  for (int i = 0; i < count; ++i) {
    const Line& line = lines[i];
    float x = rect.x;
    // In a rect of zero width this centres the line on rect.x, and right alignment ends it there.
    if (style.align == TextAlign::center) x = rect.x + (rect.width - line.width) * 0.5f;
    if (style.align == TextAlign::right) x = rect.x + rect.width - line.width;
    if (line.begin != line.end) {
      // Eight copies, one towards each side and corner, surround the glyphs; the text itself is
      // drawn after them so that it stays on top.
      if (style.outline) {
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0)
              draw->AddText(font, style.size, ImVec2(x + dx * d, y + dy * d), effect, line.begin,
                            line.end);
      } else if (style.shadow) {
        draw->AddText(font, style.size, ImVec2(x + d, y + d), effect, line.begin, line.end);
      }
      draw->AddText(font, style.size, ImVec2(x, y), color, line.begin, line.end);
    }
    y += line_height;
  }
}

// Angles clockwise from straight up, in a y-down frame, to ImGui's radians from +x.
float ImAngle(float deg) {
  // ImGui's angles also grow clockwise when y points down, so only the start differs: 0 becomes
  // -90 degrees, which is up, and 90 becomes 0, which is right.
  return (deg - 90) * std::numbers::pi_v<float> / 180;
}

// Emits the shape without its transform; EndFrame applies that to the vertices afterwards.
void Draw(ImDrawList* draw, const Record& r) {
  const ImVec2 lo(r.rect.x, r.rect.y);
  const ImVec2 hi(r.rect.x + r.rect.width, r.rect.y + r.rect.height);
  switch (r.kind) {
    case Kind::label:
      DrawLabel(draw, r);
      break;
    case Kind::box:
      draw->AddRectFilled(lo, hi, ToImColor(r.color), r.radius);
      break;
    case Kind::outline:
      draw->AddRect(lo, hi, ToImColor(r.color), r.radius, 0, r.thickness);
      break;
    case Kind::gradient: {
      const ImU32 t = ToImColor(r.color);
      const ImU32 b = ToImColor(r.color2);
      // ImGui takes the corners clockwise from the top left, so this order makes the colour run
      // from top to bottom.
      draw->AddRectFilledMultiColor(lo, hi, t, t, b, b);
      break;
    }
    case Kind::image:
      draw->AddImageRounded(r.texture, lo, hi, ImVec2(0, 0), ImVec2(1, 1), ToImColor(r.color),
                            r.radius);
      break;
    case Kind::circle:
      // Zero segments lets ImGui choose the count from the radius.
      draw->AddCircleFilled(lo, r.radius, ToImColor(r.color), 0);
      break;
    case Kind::arc: {
      // About one segment per 4 degrees: a 90 degree arc gets 22, while a 10 degree one is raised
      // to 8 so that it still looks round.
      const int segments = std::clamp(static_cast<int>(std::abs(r.to_deg - r.from_deg) / 4), 8, 96);
      draw->PathArcTo(lo, r.radius, ImAngle(r.from_deg), ImAngle(r.to_deg), segments);
      draw->PathStroke(ToImColor(r.color), 0, r.thickness);
      break;
    }
    case Kind::line:
      draw->AddLine(lo, hi, ToImColor(r.color), r.thickness);
      break;
    case Kind::polygon: {
      std::vector<ImVec2>& points = State().im_points;  // kept, with its storage
      points.clear();
      for (Vector2 p : r.points) points.push_back(V(p));
      draw->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), ToImColor(r.color));
      break;
    }
  }
}

}  // namespace

// The inner map's shift goes through this map's linear part before this map's own shift is added.
// A quarter turn (a 0, b 1, c -1, d 0) times a shift of 10 in x gives tx 0 and ty 10: the shift is
// turned too.
GuiMatrix GuiMatrix::operator*(const GuiMatrix& m) const {
  return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

GuiMatrix GuiMatrix::Rotation(float angle_deg, Vector2 pivot) {
  const float rad = angle_deg * std::numbers::pi_v<float> / 180;
  const float cs = std::cos(rad), sn = std::sin(rad);
  // y points down, so this turns clockwise on the screen for positive angles.
  GuiMatrix m{cs, sn, -sn, cs, 0, 0};
  // The shift that leaves the pivot where it was. For 90 degrees about (10, 0) it is (10, -10),
  // and Apply takes (10, 0) to (0 + 10, 10 - 10), the same point.
  m.tx = pivot.x - (cs * pivot.x - sn * pivot.y);
  m.ty = pivot.y - (sn * pivot.x + cs * pivot.y);
  return m;
}

// Room for the usual readout or label, so that a text growing by a digit does not allocate.
constexpr size_t kLabelRoom = 64;

// The text is stored twice: in the frame's label list, always, for labelsThisFrame and LabelShown,
// and in a record only when drawing.
void GUI::Label(Rect rect, std::string_view text, const TextStyle& style) {
  GuiState& s = State();
  // Takes back a string that BeginFrame set aside; a new one is made only when none is left.
  if (s.spare_labels.empty()) {
    s.labels.emplace_back().reserve(kLabelRoom);
  } else {
    s.labels.push_back(std::move(s.spare_labels.back()));
    s.spare_labels.pop_back();
  }
  s.labels.back().assign(text);
  if (Record* r = Add(Kind::label)) {
    r->rect = rect;
    if (r->text.capacity() < kLabelRoom) r->text.reserve(kLabelRoom);
    r->text.assign(text);
    r->style = style;
  }
}

void GUI::Box(Rect rect, Color color, float corner_radius) {
  if (Record* r = Add(Kind::box)) {
    r->rect = rect;
    r->color = color;
    r->radius = corner_radius;
  }
}

void GUI::BoxOutline(Rect rect, Color color, float corner_radius, float thickness) {
  if (Record* r = Add(Kind::outline)) {
    r->rect = rect;
    r->color = color;
    r->radius = corner_radius;
    r->thickness = thickness;
  }
}

void GUI::GradientBox(Rect rect, Color top, Color bottom) {
  if (Record* r = Add(Kind::gradient)) {
    r->rect = rect;
    r->color = top;
    r->color2 = bottom;
  }
}

void GUI::DrawTexture(Rect rect, const Texture& texture, Color tint, float corner_radius) {
  GuiState& s = State();
  void* handle = s.drawing && s.resolver ? s.resolver(texture, s.resolver_context) : nullptr;
  // While drawing, a texture without a handle is skipped and not counted. With drawing off the
  // handle is null as well, but the call goes on to Add to be counted.
  if (!handle && s.drawing) return;
  if (Record* r = Add(Kind::image)) {
    r->rect = rect;
    r->color = tint;
    r->radius = corner_radius;
    r->texture = handle;
  }
}

void GUI::Circle(Vector2 centre, float radius, Color color) {
  if (Record* r = Add(Kind::circle)) {
    r->rect = {centre.x, centre.y, 0, 0};
    r->radius = radius;
    r->color = color;
  }
}

void GUI::Arc(Vector2 centre, float radius, float from_deg, float to_deg, float thickness,
              Color color) {
  if (Record* r = Add(Kind::arc)) {
    r->rect = {centre.x, centre.y, 0, 0};
    r->radius = radius;
    r->from_deg = from_deg;
    r->to_deg = to_deg;
    r->thickness = thickness;
    r->color = color;
  }
}

void GUI::Line(Vector2 from, Vector2 to, float thickness, Color color) {
  if (Record* r = Add(Kind::line)) {
    // The extent may be negative: from x 10 to x 4 it is -6, and Draw adds it back to the start to
    // find the end.
    r->rect = {from.x, from.y, to.x - from.x, to.y - from.y};
    r->thickness = thickness;
    r->color = color;
  }
}

void GUI::ConvexPolygon(std::span<const Vector2> points, Color color) {
  // Fewer than three points enclose no area; such a call is not counted either.
  if (points.size() < 3) return;
  if (Record* r = Add(Kind::polygon)) {
    // Copied, since the caller's points need not last until EndFrame.
    r->points.assign(points.begin(), points.end());
    r->color = color;
  }
}

Vector2 GUI::TextSize(std::string_view text, const TextStyle& style) {
  // Without drawing no font is consulted: each byte counts as 0.55 of the size, so 10 bytes at
  // size 20 measure 110 by 20.
  if (!State().drawing) return {style.size * 0.55f * static_cast<float>(text.size()), style.size};
  const ImVec2 size =
      FontFor(style)->CalcTextSizeA(style.size, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {size.x, size.y};
}

void GUI::PushRotation(float angle_deg, Vector2 pivot) {
  GuiState& s = State();
  // The new turn is applied first and the outer ones after it, so the pivot is given in
  // coordinates the outer turns have not yet moved.
  s.matrices.push_back(s.matrices.back() * GuiMatrix::Rotation(angle_deg, pivot));
}

void GUI::PopRotation() {
  GuiState& s = State();
  // The frame's own identity transform stays at the bottom whatever a caller does.
  if (s.matrices.size() > 1) s.matrices.pop_back();
}

// The reference points into the stack; copy it if it must outlast the next push, pop or
// BeginFrame.
const GuiMatrix& GUI::matrix() {
  return State().matrices.back();
}

// Still readable after EndFrame; the next BeginFrame empties the list.
const std::vector<std::string>& GUI::labelsThisFrame() {
  return State().labels;
}

// Matches any part of a label, case included. An empty fragment matches as soon as there is one
// label.
bool GUI::LabelShown(std::string_view fragment) {
  for (const std::string& label : State().labels)
    if (label.find(fragment) != std::string::npos) return true;
  return false;
}

int GUI::RecordedThisFrame() {
  return State().recorded;
}

void GUI::BeginFrame(bool draw) {
  GuiState& s = State();
  s.pass_start = s.measure ? ThreadCpuSeconds() : 0;
  for (std::string& label : s.labels) s.spare_labels.push_back(std::move(label));
  s.labels.clear();
  // Only the count goes back to zero; the records stay alive with their storage.
  s.record_count = 0;
  // Drops any rotation left unpopped in the last frame.
  s.matrices.assign(1, GuiMatrix{});
  s.recorded = 0;
  s.drawing = draw;
  depth = 0;
}

void GUI::EndFrame() {
  GuiState& s = State();
  if (s.drawing && s.record_count > 0) {
    // Highest depth first, calls of one depth in their order; std::sort of the indices
    // needs no buffer, unlike a stable sort of the records.
    s.order.resize(s.record_count);
    for (uint32_t i = 0; i < s.order.size(); ++i) s.order[i] = i;
    // Comparing indices on equal depth keeps call order: depths 0, 5, 0 are drawn as records 1, 0,
    // 2.
    std::sort(s.order.begin(), s.order.end(), [&s](uint32_t x, uint32_t y) {
      const int dx = s.records[x].depth, dy = s.records[y].depth;
      return dx != dy ? dx > dy : x < y;
    });
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    for (uint32_t index : s.order) {
      const Record& r = s.records[index];
      // Draw appends its vertices, so those from this index on belong to this record alone.
      const int first = draw->VtxBuffer.Size;
      Draw(draw, r);
      if (r.matrix.IsIdentity()) continue;
      // Only positions change; colours and texture coordinates stay with their vertices.
      for (int i = first; i < draw->VtxBuffer.Size; ++i) {
        ImVec2& p = draw->VtxBuffer[i].pos;
        const Vector2 q = r.matrix.Apply({p.x, p.y});
        p = ImVec2(q.x, q.y);
      }
    }
  }
  s.record_count = 0;
  // Between passes, calls make no records and TextSize gives its estimate.
  s.drawing = false;
  s.last_pass = s.measure ? ThreadCpuSeconds() - s.pass_start : 0;
}

double GUI::LastPassCpuSeconds() {
  return State().last_pass;
}

// Switch this between passes, as BeginFrame and EndFrame each read the flag.
void GUI::MeasurePassCpu(bool measure) {
  State().measure = measure;
}

bool GUI::LoadFonts(const std::string& regular_ttf, const std::string& bold_ttf) {
  ImGuiIO& io = ImGui::GetIO();
  GuiState& s = State();
  const float sizes[2] = {kSmallBakeSize, kLargeBakeSize};
  for (int i = 0; i < 2; ++i) {
    s.regular[i] = io.Fonts->AddFontFromFileTTF(regular_ttf.c_str(), sizes[i]);
    s.bold[i] = io.Fonts->AddFontFromFileTTF(bold_ttf.c_str(), sizes[i]);
  }
  // ImGui's built-in font stands in for a missing small regular font, and the small one for a
  // missing large one. Bold entries may stay null, because FontFor covers them. The result is true
  // with the built-in font too.
  if (!s.regular[0]) s.regular[0] = io.Fonts->AddFontDefault();
  if (!s.regular[1]) s.regular[1] = s.regular[0];
  return s.regular[0] != nullptr;
}

// The context pointer is kept as given and handed back at each lookup, so what it points to must
// live as long as the resolver is set.
void GUI::SetTextureResolver(TextureResolver resolver, void* context) {
  GuiState& s = State();
  s.resolver = resolver;
  s.resolver_context = context;
}

}  // namespace fp
