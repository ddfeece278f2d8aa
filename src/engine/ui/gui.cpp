#include "engine/ui/gui.h"

#include <imgui.h>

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
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const ImVec2 size = font->CalcTextSizeA(style.size, FLT_MAX, rect.width, begin, end);
  float x = rect.x;
  if (style.align == TextAlign::center) x = rect.x + (rect.width - size.x) * 0.5f;
  if (style.align == TextAlign::right) x = rect.x + rect.width - size.x;
  const float y = rect.y + (rect.height - size.y) * 0.5f;
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  if (style.shadow) {
    const float d = std::max(1.0f, style.size / 24);
    draw->AddText(font, style.size, ImVec2(x + d, y + d), IM_COL32(0, 0, 0, 160), begin, end,
                  rect.width);
  }
  draw->AddText(font, style.size, ImVec2(x, y), ToImColor(style.color), begin, end, rect.width);
}

void GUI::Box(Rect rect, Color color) {
  if (!State().drawing) return;
  ImGui::GetBackgroundDrawList()->AddRectFilled(
      ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), ToImColor(color));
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
