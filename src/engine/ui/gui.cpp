#include "engine/ui/gui.h"

#include <imgui.h>

#include <algorithm>

namespace fp {
namespace {

// Fonts are rasterised once at a large size and scaled down when drawn.
constexpr float kFontBakeSize = 64;

struct GuiState {
  bool drawing = false;
  std::vector<std::string> labels;
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
};

GuiState& State() {
  static GuiState state;
  return state;
}

ImU32 ToImColor(Color c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

ImFont* FontFor(const TextStyle& style) {
  GuiState& s = State();
  ImFont* font = style.bold && s.bold ? s.bold : s.regular;
  return font ? font : ImGui::GetFont();
}

}  // namespace

void GUI::Label(Rect rect, std::string_view text, const TextStyle& style) {
  GuiState& s = State();
  s.labels.emplace_back(text);
  if (!s.drawing) return;
  ImFont* font = FontFor(style);
  // Measure every line first so the block as a whole can be centred vertically.
  std::vector<std::string_view> lines;
  std::vector<ImVec2> sizes;
  float block_height = 0;
  for (size_t start = 0;;) {
    const size_t stop = text.find('\n', start);
    const std::string_view line = text.substr(start, stop == std::string_view::npos ? stop : stop - start);
    const ImVec2 size = line.empty() ? ImVec2(0, style.size)
                                     : font->CalcTextSizeA(style.size, FLT_MAX, rect.width,
                                                           line.data(), line.data() + line.size());
    lines.push_back(line);
    sizes.push_back(size);
    block_height += size.y;
    if (stop == std::string_view::npos) break;
    start = stop + 1;
  }
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  const ImU32 effect = ToImColor(style.effectColor);
  const ImU32 color = ToImColor(style.color);
  const float d = std::max(1.0f, style.size / 24);
  float y = rect.y + (rect.height - block_height) * 0.5f;
  for (size_t i = 0; i < lines.size(); ++i) {
    const char* begin = lines[i].data();
    const char* end = begin + lines[i].size();
    float x = rect.x;
    if (style.align == TextAlign::center) x = rect.x + (rect.width - sizes[i].x) * 0.5f;
    if (style.align == TextAlign::right) x = rect.x + rect.width - sizes[i].x;
    if (style.outline) {
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (dx != 0 || dy != 0)
            draw->AddText(font, style.size, ImVec2(x + dx * d, y + dy * d), effect, begin, end,
                          rect.width);
    } else if (style.shadow) {
      draw->AddText(font, style.size, ImVec2(x + d, y + d), effect, begin, end, rect.width);
    }
    draw->AddText(font, style.size, ImVec2(x, y), color, begin, end, rect.width);
    y += sizes[i].y;
  }
}

void GUI::Box(Rect rect, Color color, float corner_radius) {
  if (!State().drawing) return;
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(rect.x, rect.y),
                                                ImVec2(rect.x + rect.width, rect.y + rect.height),
                                                ToImColor(color), corner_radius);
}

void GUI::GradientBox(Rect rect, Color top, Color bottom) {
  if (!State().drawing) return;
  const ImU32 t = ToImColor(top);
  const ImU32 b = ToImColor(bottom);
  ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(
      ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), t, t, b, b);
}

Vector2 GUI::TextSize(std::string_view text, const TextStyle& style) {
  if (!State().drawing) return {style.size * 0.55f * static_cast<float>(text.size()), style.size};
  const ImVec2 size =
      FontFor(style)->CalcTextSizeA(style.size, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {size.x, size.y};
}

const std::vector<std::string>& GUI::labelsThisFrame() { return State().labels; }

bool GUI::LabelShown(std::string_view fragment) {
  for (const std::string& label : State().labels)
    if (label.find(fragment) != std::string::npos) return true;
  return false;
}

void GUI::BeginFrame(bool draw) {
  State().labels.clear();
  State().drawing = draw;
}

void GUI::EndFrame() { State().drawing = false; }

bool GUI::LoadFonts(const std::string& regular_ttf, const std::string& bold_ttf) {
  ImGuiIO& io = ImGui::GetIO();
  GuiState& s = State();
  s.regular = io.Fonts->AddFontFromFileTTF(regular_ttf.c_str(), kFontBakeSize);
  s.bold = io.Fonts->AddFontFromFileTTF(bold_ttf.c_str(), kFontBakeSize);
  if (!s.regular) s.regular = io.Fonts->AddFontDefault();
  return s.regular != nullptr;
}

}  // namespace fp
