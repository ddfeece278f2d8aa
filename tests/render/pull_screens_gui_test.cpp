// The GUI pass drawing into Dear ImGui's draw lists, without a window: an
// ImGui context of the test's own with its font atlas built on the CPU. What
// the pull screens rely on: depth order, the turn about a pivot, and labels of
// several lines with their outline.
#include "engine/ui/gui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

namespace fp {
namespace {

class GuiDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 30;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    GUI::BeginFrame(true);
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }
  // The vertices drawn this frame, in the order the GPU gets them.
  static std::vector<ImDrawVert> Vertices() {
    const ImDrawList* list = ImGui::GetForegroundDrawList();
    return {list->VtxBuffer.Data, list->VtxBuffer.Data + list->VtxBuffer.Size};
  }
  static ImU32 Rgba(Color c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
};

TEST_F(GuiDrawing, HigherDepthsAreDrawnFirstAndEqualDepthsKeepTheirOrder) {
  const Color front{1, 0, 0, 1}, back{0, 0, 1, 1}, later{0, 1, 0, 1};
  GUI::depth = 0;
  GUI::Box({10, 10, 100, 100}, front);
  GUI::depth = 2;  // a dashboard under the widgets
  GUI::Box({20, 20, 100, 100}, back);
  GUI::depth = 0;
  GUI::Box({30, 30, 100, 100}, later);
  GUI::EndFrame();
  std::vector<ImU32> order;
  for (const ImDrawVert& v : Vertices())
    if (order.empty() || order.back() != v.col) order.push_back(v.col);
  EXPECT_EQ(order, (std::vector<ImU32>{Rgba(back), Rgba(front), Rgba(later)}));
}

TEST_F(GuiDrawing, ARotationTurnsTheDrawnShapeAboutItsPivotAndOnlyInItsScope) {
  {
    RotationScope turn(90, {100, 100});
    GUI::Box({100, 90, 60, 20}, {1, 1, 1, 1});  // a bar right of the pivot
  }
  GUI::Box({300, 300, 10, 10}, {0, 1, 0, 1});
  GUI::EndFrame();
  const std::vector<ImDrawVert> v = Vertices();
  ASSERT_EQ(v.size(), 8u);
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (int i = 0; i < 4; ++i) {
    min_x = std::min(min_x, v[i].pos.x);
    max_x = std::max(max_x, v[i].pos.x);
    min_y = std::min(min_y, v[i].pos.y);
    max_y = std::max(max_y, v[i].pos.y);
  }
  // Turned clockwise a quarter, it hangs below the pivot.
  EXPECT_NEAR(min_x, 90, 0.01f);
  EXPECT_NEAR(max_x, 110, 0.01f);
  EXPECT_NEAR(min_y, 100, 0.01f);
  EXPECT_NEAR(max_y, 160, 0.01f);
  EXPECT_NEAR(v[4].pos.x, 300, 0.01f) << "what follows the scope is not turned";
  EXPECT_NEAR(v[4].pos.y, 300, 0.01f);
}

TEST_F(GuiDrawing, LabelsDrawEveryLineAndTheirOutline) {
  TextStyle style;
  style.size = 30;
  style.outline = true;
  GUI::Label({0, 0, 400, 200}, "RPM: 900\nMPH: 3", style);
  GUI::EndFrame();
  const std::vector<ImDrawVert> v = Vertices();
  // Glyphs are quads: 12 visible glyphs, each once in colour and eight times in the outline.
  EXPECT_EQ(v.size(), 12u * 4u * 9u);
  EXPECT_TRUE(GUI::LabelShown("MPH: 3"));
}

// A message too wide for its band wraps at a word, and each line so made is centred on its
// own rather than hanging off the left edge of the first.
TEST_F(GuiDrawing, WrappedLinesAreEachAlignedOnTheirOwn) {
  TextStyle style;
  style.size = 30;
  style.align = TextAlign::center;
  const float one = GUI::TextSize("WWWW", style).x;
  GUI::Label({0, 0, one * 1.5f, 200}, "WWWW WWWW", style);
  GUI::EndFrame();
  const std::vector<ImDrawVert> v = Vertices();
  ASSERT_EQ(v.size(), 8u * 4u);
  float first_left = 1e9f, second_left = 1e9f, first_top = 1e9f, second_top = 1e9f;
  for (size_t i = 0; i < v.size(); ++i) {
    float& left = i < 16 ? first_left : second_left;
    float& top = i < 16 ? first_top : second_top;
    left = std::min(left, v[i].pos.x);
    top = std::min(top, v[i].pos.y);
  }
  EXPECT_GT(second_top, first_top + 20) << "two lines";
  EXPECT_NEAR(first_left, second_left, 0.5f);
  EXPECT_GT(first_left, 0.1f * one) << "centred in the rect";
}

}  // namespace
}  // namespace fp
