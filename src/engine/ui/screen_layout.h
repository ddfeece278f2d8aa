#pragma once

#include "engine/core/math.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class GameObject;

// Screens as data: a layout file (data/ui/*.toml) lists each screen's widgets with their kind,
// place in the 1920x1080 reference frame, anchor, text, look and the operation a click calls,
// by name. The game reacts to widget names and keeps the reaction in code; the file keeps the
// layout and the labels.
//
//   [[widget]]                     widgets straight under the root the layout is built on
//   [[screen]]                     a screen: its frame panel (the same keys as a widget) and
//   name = "MainMenu"              the keys the game's screen code reads (layer, slide, fade,
//   rect = [60, 130, 560, 900]     hidden_at); its widgets follow in [[screen.widget]]
//   anchor = "left"
//   [[screen.widget]]
//   kind = "button"
//   name = "PlayButton"
//   rect = [100, 310, 480, 82]
//   text = "PLAY"
//   style = "primary"
//   click = "OpenVehicleSelect"
//
// A widget goes under the last widget of its screen named by `parent`, else under the screen's
// content. `repeat = N` with `step = [dx, dy]` makes N copies, each moved on by the step, with
// `texts` (N of them) in place of `text`; "{n}" in a repeated name or click is the copy's
// number from 1.
// A file's [defaults] table may set the `effect` colour of every text in it. (Keys after a
// [table] header belong to that table, so a file's own `widget = [...]` comes before any.)

// A bad layout file: the message names the file and line, the widget and the key.
class ScreenLayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WidgetSpec {
  std::string kind;  // label, button, toggle, tab, slider, panel, image, bar, dial, needle, group
  std::string name;
  int line = 0;  // in the layout file, for messages
  Rect rect{};
  bool has_rect = false;
  UIWidget::Anchor anchor = UIWidget::Anchor::top_left;
  bool has_anchor = false;
  std::string parent;  // the name of an earlier widget of the screen; empty: the content
  std::string text;
  // A button's look: plain, primary or danger, or the palette's card, card_go or card_danger;
  // a panel's or slider's: card.
  std::string style;
  std::optional<float> size;
  std::optional<TextAlign> align;
  std::optional<Color> color;  // text colour; a bar's fill
  std::optional<bool> bold;
  std::optional<bool> shadow;
  std::optional<bool> outlined;  // text drawn with its effect colour all round the glyphs
  std::optional<Color> effect;   // the text's shadow or outline colour
  std::optional<Color> background;
  std::optional<Color> background_bottom;
  std::optional<Color> outline;
  std::optional<float> outline_width;
  std::optional<float> radius;
  std::optional<float> thumb;  // a slider's thumb length
  std::optional<bool> vertical;
  // A dial's scale: the value at its end, its numbered divisions, what the numbers are divided
  // by, where its red band starts (a share of the scale) and its unit; `text` is its caption.
  std::optional<float> full_scale, divisor, red_from;
  std::optional<int> ticks;
  std::string unit;
  std::string click;  // the operation a click (or a toggle turned on) calls
  int group = 0;      // toggles and tabs of one group are radio buttons
  bool on = false;    // a toggle's value at start
  bool refire = false;
  int depth = 0;
  float alpha = 1;
  bool active = true;
};

struct ScreenSpec {
  WidgetSpec frame;
  std::string layer;  // the depth layer the screen's code puts it in
  std::optional<Vector2> slide_from, slide_to;
  std::optional<float> fade;  // s, the frame fades in over this time
  float hidden_at = 0;        // the tween's factor at which the screen is hidden
  std::vector<WidgetSpec> widgets;
};

struct ScreenLayout {
  std::string file;
  std::vector<WidgetSpec> widgets;
  std::vector<ScreenSpec> screens;

  const ScreenSpec* Screen(std::string_view name) const;
  // Every operation a click of the file calls, with the widget that calls it.
  std::vector<std::pair<std::string, const WidgetSpec*>> Clicks() const;
};

// Reads a layout; throws ScreenLayoutError for a missing file, bad TOML, an unknown kind, key,
// anchor, style or colour, a missing rect or a repeat whose texts do not match.
ScreenLayout ParseScreenLayout(std::string_view text, const std::string& file);
ScreenLayout LoadScreenLayout(const std::filesystem::path& path);

// What a click calls, by the name the layout gives it.
using ScreenOperations = std::map<std::string, std::function<void()>, std::less<>>;

// Throws ScreenLayoutError naming the first widget whose click names no operation.
void CheckOperations(const ScreenLayout& layout, const ScreenOperations& operations);

// The objects a build made, found by widget name.
class BuiltWidgets {
 public:
  explicit BuiltWidgets(std::string file = {}) : file_(std::move(file)) {}
  void Add(const std::string& name, GameObject* object) { made_.emplace_back(name, object); }
  // The first object of that name; throws ScreenLayoutError when the layout made none.
  GameObject& Object(std::string_view name) const;
  // Its widget of type T; throws when there is none.
  template <typename T>
  T& Get(std::string_view name) const {
    T* widget = Object(name).template GetComponent<T>();
    if (!widget) Missing(name, "of the kind the game expects");
    return *widget;
  }
  // Every object of that name, in the order made.
  std::vector<GameObject*> All(std::string_view name) const;
  bool Has(std::string_view name) const;
  size_t size() const { return made_.size(); }
  const std::string& file() const { return file_; }
  GameObject& At(size_t i) const { return *made_.at(i).second; }

 private:
  [[noreturn]] void Missing(std::string_view name, std::string_view what) const;
  std::string file_;
  std::vector<std::pair<std::string, GameObject*>> made_;
};

// Makes one widget under `parent`; its click is looked up in `operations` (throws when it
// names none).
GameObject* BuildWidget(const WidgetSpec& spec, GameObject& parent,
                        const ScreenOperations& operations, const std::string& file);
// Makes widgets in order under `content`, each under its named parent when it has one.
void BuildWidgets(const std::vector<WidgetSpec>& specs, GameObject& content,
                  const ScreenOperations& operations, const std::string& file, BuiltWidgets& out);

// A toggle drawn as a rounded tab lit in the accent colour while it is on.
class UITab : public UIToggle {
 public:
  void OnGUI() override;
};

}  // namespace fp
