/*
 * Turns a TOML screen layout into plain records and those records into live widgets.
 * ParseScreenLayout hands the parsed table to Parser, which looks up colour names, rejects unknown
 * keys and unrolls repeats, so building never goes back to the file's text. BuildWidgets then
 * walks the records in order, makes each object through BuildWidget and stores it by name in a
 * BuiltWidgets. An optional field left unset in a record means that the look or the widget keeps
 * its own default. Bad files and unknown click operations both surface as ScreenLayoutError.
 */
#include "engine/ui/screen_layout.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/palette.h"

#include <toml++/toml.h>

#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace fp {
namespace {

namespace pal = palette;
using Anchor = UIWidget::Anchor;

// The keys view string literals, which last as long as the program, so a std::string from the file
// can be looked up here without being copied.
const std::map<std::string_view, Anchor> kAnchors = {
    {"top_left", Anchor::top_left},
    {"top", Anchor::top},
    {"top_right", Anchor::top_right},
    {"left", Anchor::left},
    {"center", Anchor::center},
    {"right", Anchor::right},
    {"bottom_left", Anchor::bottom_left},
    {"bottom", Anchor::bottom},
    {"bottom_right", Anchor::bottom_right},
};

const std::map<std::string_view, TextAlign> kAligns = {
    {"left", TextAlign::left}, {"center", TextAlign::center}, {"right", TextAlign::right}};

// Each kind listed here needs a branch in BuildWidget as well: a kind that passes this check but
// matches no branch there would give a null object.
const std::set<std::string_view> kKinds = {"label", "button", "toggle", "tab",    "slider", "panel",
                                           "image", "bar",    "dial",   "needle", "group"};

// The game's palette by name; a file adds shades of its own in its [colors] table.
const std::map<std::string, Color, std::less<>> kPaletteColors = {
    {"text", pal::kText},
    {"dim", pal::kTextDim},
    {"accent", pal::kAccent},
    {"go", pal::kGo},
    {"button", pal::kButton},
    {"panel", pal::kPanel},
    {"panel_light", pal::kPanelLight},
    {"edge", pal::kEdge},
    {"danger", pal::kDanger},
    {"highlight", pal::kHighlight},
    {"shadow", pal::kShadow},
    {"clear", {0, 0, 0, 0}},
    {"white", {1, 1, 1, 1}},
};

// Buttons' looks. The plain, primary and danger looks keep the text style's own white and
// shadow; the card looks are the palette's button style in a fill.
const std::set<std::string_view> kButtonStyles = {"plain", "primary", "danger",
                                                  "card",  "card_go", "card_danger"};

// Holds the state of one file while it is read: its name for messages, the colours known by name
// and the default effect colour. Read fills in the colours, then the default, before it reads a
// widget, because widgets use both. Use one instance for each file, since the default effect would
// carry over into a second Read.
class Parser {
 public:
  explicit Parser(std::string file) : file_(std::move(file)) {}

  // Builds a message such as "menu.toml:12: widget 'Play': key 'rect': expected 4 numbers",
  // leaving out the line when it is 0 and the key when it is empty. Being noreturn, it lets the
  // callers dereference a pointer or optional right after their check.
  [[noreturn]] void Fail(int line, const std::string& where, const std::string& key,
                         const std::string& what) const {
    std::ostringstream message;
    message << file_;
    if (line > 0) message << ":" << line;
    message << ": " << where;
    if (!key.empty()) message << ": key '" << key << "'";
    message << ": " << what;
    throw ScreenLayoutError(message.str());
  }

  // Parsed nodes count lines from 1; a node without a source position gives 0, which Fail leaves
  // out of the message.
  static int Line(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

  // Starts from the game's palette and lays the file's own shades over it, so an entry named
  // "accent" replaces that colour for this file alone. It must run before a colour is looked up by
  // name, as colors_ is empty until then.
  void ReadColors(const toml::table& root) {
    colors_ = kPaletteColors;
    const toml::node* node = root.get("colors");
    if (!node) return;
    const toml::table* table = node->as_table();
    if (!table) Fail(Line(*node), "colors", "", "expected a table of named colours");
    for (const auto& [key, value] : *table) {
      const std::string name(key.str());
      // Names are refused as values here, so an entry cannot refer to another one and the order in
      // which the entries are visited makes no difference.
      colors_[name] = ColorOf(value, "colors", name, false);
    }
  }

  // Accepts a known name or an array of three or four numbers. The components are taken as
  // written, without clamping.
  Color ColorOf(const toml::node& node, const std::string& where, const std::string& key,
                bool names_allowed = true) const {
    if (names_allowed) {
      if (const auto* name = node.as_string()) {
        const auto it = colors_.find(name->get());
        if (it == colors_.end())
          Fail(Line(node), where, key, "unknown colour '" + name->get() + "'");
        return it->second;
      }
    }
    const toml::array* array = node.as_array();
    if (!array || (array->size() != 3 && array->size() != 4))
      Fail(Line(node), where, key, "expected a colour name or [r, g, b] or [r, g, b, a]");
    // Alpha starts at 1, so a colour of three numbers is opaque: [0.2, 0.4, 0.6] becomes {0.2,
    // 0.4, 0.6, 1}.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < array->size(); ++i) {
      const std::optional<double> v = (*array)[i].value<double>();
      if (!v) Fail(Line(node), where, key, "expected numbers in the colour");
      c[i] = static_cast<float>(*v);
    }
    return {c[0], c[1], c[2], c[3]};
  }

  // Returns exactly `count` values or throws, so callers may index the result without checking its
  // size.
  std::vector<float> Numbers(const toml::node& node, size_t count, const std::string& where,
                             const std::string& key) const {
    const toml::array* array = node.as_array();
    if (!array || array->size() != count)
      Fail(Line(node), where, key, "expected " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (const toml::node& item : *array) {
      const std::optional<double> v = item.value<double>();
      if (!v) Fail(Line(node), where, key, "expected " + std::to_string(count) + " numbers");
      out.push_back(static_cast<float>(*v));
    }
    return out;
  }

  std::string Text(const toml::node& node, const std::string& where, const std::string& key) const {
    const auto* s = node.as_string();
    if (!s) Fail(Line(node), where, key, "expected a string");
    return s->get();
  }

  // Whole numbers pass too, so size = 30 works like size = 30.0. Callers that need an int cast the
  // result, which drops the fraction: ticks = 8.9 gives 8.
  float Number(const toml::node& node, const std::string& where, const std::string& key) const {
    const std::optional<double> v = node.value<double>();
    if (!v) Fail(Line(node), where, key, "expected a number");
    return static_cast<float>(*v);
  }

  bool Flag(const toml::node& node, const std::string& where, const std::string& key) const {
    const std::optional<bool> v = node.value<bool>();
    if (!v) Fail(Line(node), where, key, "expected true or false");
    return *v;
  }

  // One widget's keys. `screen` allows the keys of a screen's frame and fills `screen_out`.
  // Repeats are unrolled into `out`.
  void ReadWidget(const toml::table& table, const std::string& default_kind,
                  std::vector<WidgetSpec>& out, ScreenSpec* screen_out) const {
    WidgetSpec w;
    w.line = Line(table);
    w.kind = default_kind;
    // The name is read ahead of the other keys because the messages below quote it, wherever it
    // stands in the table. An empty name is refused like a missing one.
    if (const toml::node* name = table.get("name")) w.name = Text(*name, "widget", "name");
    const std::string where = w.name.empty() ? "widget" : "widget '" + w.name + "'";
    if (w.name.empty()) Fail(w.line, where, "name", "missing");
    // These three steer the unrolling at the end and are not stored in the record.
    int repeat = 1;
    Vector2 step{0, 0};
    std::vector<std::string> texts;
    // Each key is checked by itself here. Rules that involve two keys wait until after the loop,
    // so they do not depend on the order in which the keys come up.
    for (const auto& [key_view, node] : table) {
      const std::string key(key_view.str());
      if (key == "name") continue;
      if (key == "kind") {
        // The frame's kind stays the "panel" that Read passes in as the default.
        if (screen_out) Fail(Line(node), where, key, "a screen's frame is always a panel");
        w.kind = Text(node, where, key);
        if (!kKinds.contains(w.kind)) Fail(Line(node), where, key, "unknown kind '" + w.kind + "'");
      } else if (key == "rect") {
        const std::vector<float> r = Numbers(node, 4, where, key);
        w.rect = {r[0], r[1], r[2], r[3]};
        w.has_rect = true;
      } else if (key == "anchor") {
        const std::string a = Text(node, where, key);
        const auto it = kAnchors.find(a);
        if (it == kAnchors.end()) Fail(Line(node), where, key, "unknown anchor '" + a + "'");
        w.anchor = it->second;
        w.has_anchor = true;
      } else if (key == "parent") {
        w.parent = Text(node, where, key);
      } else if (key == "text") {
        w.text = Text(node, where, key);
      } else if (key == "texts") {
        const toml::array* array = node.as_array();
        if (!array) Fail(Line(node), where, key, "expected an array of strings");
        for (const toml::node& item : *array) texts.push_back(Text(item, where, key));
      } else if (key == "style") {
        w.style = Text(node, where, key);
        // This checks only that the look exists; whether it suits the widget's kind is checked
        // after the loop, when the kind is certain.
        if (!kButtonStyles.contains(w.style))
          Fail(Line(node), where, key, "unknown button style '" + w.style + "'");
      } else if (key == "size") {
        w.size = Number(node, where, key);
      } else if (key == "align") {
        const std::string a = Text(node, where, key);
        const auto it = kAligns.find(a);
        if (it == kAligns.end()) Fail(Line(node), where, key, "unknown alignment '" + a + "'");
        w.align = it->second;
      } else if (key == "color") {
        w.color = ColorOf(node, where, key);
      } else if (key == "outlined") {
        w.outlined = Flag(node, where, key);
      } else if (key == "effect") {
        w.effect = ColorOf(node, where, key);
      } else if (key == "full_scale") {
        w.full_scale = Number(node, where, key);
      } else if (key == "divisor") {
        w.divisor = Number(node, where, key);
      } else if (key == "red_from") {
        w.red_from = Number(node, where, key);
      } else if (key == "ticks") {
        w.ticks = static_cast<int>(Number(node, where, key));
      } else if (key == "unit") {
        w.unit = Text(node, where, key);
      } else if (key == "bold") {
        w.bold = Flag(node, where, key);
      } else if (key == "shadow") {
        w.shadow = Flag(node, where, key);
      } else if (key == "background") {
        w.background = ColorOf(node, where, key);
      } else if (key == "background_bottom") {
        w.background_bottom = ColorOf(node, where, key);
      } else if (key == "outline") {
        w.outline = ColorOf(node, where, key);
      } else if (key == "outline_width") {
        w.outline_width = Number(node, where, key);
      } else if (key == "radius") {
        w.radius = Number(node, where, key);
      } else if (key == "thumb") {
        w.thumb = Number(node, where, key);
      } else if (key == "vertical") {
        w.vertical = Flag(node, where, key);
      } else if (key == "click") {
        w.click = Text(node, where, key);
        if (w.click.empty()) Fail(Line(node), where, key, "expected an operation's name");
      } else if (key == "group") {
        w.group = static_cast<int>(Number(node, where, key));
      } else if (key == "on") {
        w.on = Flag(node, where, key);
      } else if (key == "refire") {
        w.refire = Flag(node, where, key);
      } else if (key == "depth") {
        w.depth = static_cast<int>(Number(node, where, key));
      } else if (key == "alpha") {
        w.alpha = Number(node, where, key);
      } else if (key == "active") {
        w.active = Flag(node, where, key);
      } else if (key == "repeat" && !screen_out) {
        // The fraction is dropped before the test, so 2.9 makes two copies and 0.5 is refused as
        // 0.
        repeat = static_cast<int>(Number(node, where, key));
        if (repeat < 1) Fail(Line(node), where, key, "expected a count of 1 or more");
      } else if (key == "step" && !screen_out) {
        const std::vector<float> s = Numbers(node, 2, where, key);
        step = {s[0], s[1]};
      } else if (screen_out && key == "layer") {
        screen_out->layer = Text(node, where, key);
      } else if (screen_out && key == "slide") {
        // A value that is not a table leaves both ends null, so the test below stops at !from
        // before it would touch the null `slide`.
        const toml::table* slide = node.as_table();
        const toml::node* from = slide ? slide->get("from") : nullptr;
        const toml::node* to = slide ? slide->get("to") : nullptr;
        // The size test turns away extra keys, which would otherwise go unnoticed because this
        // inner table is not looped over.
        if (!from || !to || slide->size() != 2)
          Fail(Line(node), where, key, "expected { from = [x, y], to = [x, y] }");
        const std::vector<float> f = Numbers(*from, 2, where, "slide.from");
        const std::vector<float> t = Numbers(*to, 2, where, "slide.to");
        screen_out->slide_from = Vector2{f[0], f[1]};
        screen_out->slide_to = Vector2{t[0], t[1]};
      } else if (screen_out && key == "fade") {
        screen_out->fade = Number(node, where, key);
      } else if (screen_out && key == "hidden_at") {
        screen_out->hidden_at = Number(node, where, key);
      } else if (screen_out && key == "widget") {
        continue;  // read by the caller
      } else {
        // Keys used in the wrong place end up here too: repeat or step on a screen, layer, slide,
        // fade or hidden_at on a plain widget.
        Fail(Line(node), where, key, "unknown key");
      }
    }
    if (w.kind.empty()) Fail(w.line, where, "kind", "missing");
    // A group is built as a bare object without a widget, so it has no use for a rect.
    if (!w.has_rect && w.kind != "group") Fail(w.line, where, "rect", "missing");
    // A widget's own effect wins over the file's default. Kinds that draw no text receive the
    // default as well, but BuildWidget does not read it for them.
    if (!w.effect && default_effect_) w.effect = default_effect_;
    // Buttons take any of the known looks, panels and sliders only "card", and the other kinds
    // none.
    if (!w.style.empty() && w.kind != "button" &&
        !(w.style == "card" && (w.kind == "panel" || w.kind == "slider")))
      Fail(w.line, where, "style", "a " + w.kind + " has no style '" + w.style + "'");
    if (!texts.empty()) {
      // Tests for the key and not for an empty w.text, so text = "" next to texts is refused as
      // well.
      if (table.contains("text")) Fail(w.line, where, "texts", "give text or texts, not both");
      // Without a repeat the number of texts sets the count: texts = ["A", "B", "C"] makes three
      // copies. With a repeat the two counts must agree.
      if (!table.contains("repeat")) repeat = static_cast<int>(texts.size());
      if (static_cast<int>(texts.size()) != repeat)
        Fail(w.line, where, "texts",
             "expected " + std::to_string(repeat) + " texts, one for each repeat");
    }
    // A widget without repeat passes through here once. With rect = [100, 310, 480, 82], step =
    // [0, 96] and repeat = 3, the copies get y = 310, 406 and 502.
    for (int i = 0; i < repeat; ++i) {
      WidgetSpec copy = w;
      copy.rect.x += step.x * static_cast<float>(i);
      copy.rect.y += step.y * static_cast<float>(i);
      if (!texts.empty()) copy.text = texts[static_cast<size_t>(i)];
      // Replaces the first "{n}" in the name and in the click, so "Slot{n}" becomes Slot1, Slot2
      // and so on. Other fields, `parent` among them, keep the marker as it is written.
      for (std::string* numbered : {&copy.name, &copy.click})
        if (const size_t at = numbered->find("{n}"); at != std::string::npos)
          numbered->replace(at, 3, std::to_string(i + 1));
      out.push_back(std::move(copy));
    }
  }

  // A missing `widget` key is fine and adds nothing. The empty default kind passed on here makes
  // ReadWidget insist on a `kind` in each table.
  void ReadWidgets(const toml::node* node, const std::string& where,
                   std::vector<WidgetSpec>& out) const {
    if (!node) return;
    const toml::array* array = node->as_array();
    if (!array) Fail(Line(*node), where, "widget", "expected an array of tables ([[...widget]])");
    for (const toml::node& item : *array) {
      const toml::table* table = item.as_table();
      if (!table) Fail(Line(item), where, "widget", "expected a table");
      ReadWidget(*table, "", out, nullptr);
    }
  }

  // Parents name earlier widgets of the same screen.
  void CheckParents(const std::vector<WidgetSpec>& widgets) const {
    // Works on unrolled names, so a parent may be a single copy such as "Row2".
    std::set<std::string, std::less<>> seen;
    for (const WidgetSpec& w : widgets) {
      if (!w.parent.empty() && !seen.contains(w.parent))
        Fail(w.line, "widget '" + w.name + "'", "parent",
             "no earlier widget of this screen is named '" + w.parent + "'");
      // Added after its own check, so a widget cannot name itself as its parent.
      seen.insert(w.name);
    }
  }

  // Colours come first because the default effect may be a colour name, and the default comes
  // before the widgets because ReadWidget fills it in. The first problem throws, so a layout is
  // returned only when the whole file has been accepted.
  ScreenLayout Read(const toml::table& root) {
    ScreenLayout layout;
    layout.file = file_;
    ReadColors(root);
    for (const auto& [key, node] : root)
      if (key != "colors" && key != "defaults" && key != "widget" && key != "screen")
        Fail(Line(node), "file", std::string(key.str()), "unknown key");
    if (const toml::node* defaults = root.get("defaults")) {
      const toml::table* table = defaults->as_table();
      if (!table) Fail(Line(*defaults), "defaults", "", "expected a table");
      for (const auto& [key, node] : *table) {
        if (key != "effect") Fail(Line(node), "defaults", std::string(key.str()), "unknown key");
        default_effect_ = ColorOf(node, "defaults", "effect");
      }
    }
    ReadWidgets(root.get("widget"), "file", layout.widgets);
    CheckParents(layout.widgets);
    if (const toml::node* screens = root.get("screen")) {
      const toml::array* array = screens->as_array();
      if (!array) Fail(Line(*screens), "file", "screen", "expected [[screen]] tables");
      for (const toml::node& item : *array) {
        const toml::table* table = item.as_table();
        if (!table) Fail(Line(item), "file", "screen", "expected a table");
        ScreenSpec screen;
        std::vector<WidgetSpec> frame;
        // The frame is read first so that messages about the widgets' list can quote the screen's
        // name.
        ReadWidget(*table, "panel", frame, &screen);
        // There is exactly one entry, since a screen's table may not use repeat or texts of
        // another count than one.
        screen.frame = frame.front();
        ReadWidgets(table->get("widget"), "screen '" + screen.frame.name + "'", screen.widgets);
        // Checked for each screen separately, so a parent cannot be a widget of another screen or
        // one from the top of the file.
        CheckParents(screen.widgets);
        layout.screens.push_back(std::move(screen));
      }
    }
    return layout;
  }

 private:
  std::string file_;
  // The palette with the file's own shades over it; filled by ReadColors and only read afterwards.
  std::map<std::string, Color, std::less<>> colors_;
  // Unset when the file gives no default, in which case each text keeps its style's own effect
  // colour.
  std::optional<Color> default_effect_;
};

// Size and weight are always written, from the spec or else from the caller's default. The other
// fields change only when the file gives them, so callers must put the look's own values into
// `style` before this call.
void StyleText(TextStyle& style, const WidgetSpec& spec, float size, bool bold) {
  style.size = spec.size.value_or(size);
  style.bold = spec.bold.value_or(bold);
  if (spec.align) style.align = *spec.align;
  if (spec.color) style.color = *spec.color;
  if (spec.shadow) style.shadow = *spec.shadow;
  if (spec.outlined) style.outline = *spec.outlined;
  if (spec.effect) style.effectColor = *spec.effect;
}

// Applies the named look first and the file's single fields last, so a file can take "primary" and
// change just its outline. An empty style counts as "plain".
void StyleButtonLook(UIButton& button, const WidgetSpec& spec) {
  const std::string& look = spec.style.empty() ? std::string("plain") : spec.style;
  if (look.starts_with("card")) {
    const Color fill = look == "card_go"       ? pal::kGo
                       : look == "card_danger" ? pal::kDanger
                                               : pal::kButton;
    pal::StyleButton(button, fill);
    StyleText(button.style, spec, pal::kButtonText, true);
  } else {
    button.cornerRadius = pal::kButtonRadius;
    button.outlineWidth = 2;
    // Set before StyleText, so that shadow = false in the file still wins.
    button.style.shadow = true;
    if (look == "primary") {
      button.background = pal::kGo;
      button.outline = {1, 1, 1, 0.22f};
    } else if (look == "danger") {
      button.background = {0.55f, 0.12f, 0.10f, 1};
      button.outline = {1, 0.5f, 0.4f, 0.35f};
    } else {
      button.background = pal::kButton;
      button.outline = pal::kEdge;
    }
    StyleText(button.style, spec, 30, true);
  }
  // These come after both branches, because either one would overwrite them.
  if (spec.background) button.background = *spec.background;
  if (spec.outline) button.outline = *spec.outline;
  if (spec.outline_width) button.outlineWidth = *spec.outline_width;
  if (spec.radius) button.cornerRadius = *spec.radius;
}

// An empty click gives an empty function, which callers can test before they call it. A name
// without an operation throws, with the widget's line in the message.
std::function<void()> Resolve(const WidgetSpec& spec, const ScreenOperations& operations,
                              const std::string& file) {
  if (spec.click.empty()) return nullptr;
  const auto it = operations.find(spec.click);
  if (it == operations.end())
    throw ScreenLayoutError(file + ":" + std::to_string(spec.line) + ": widget '" + spec.name +
                            "': key 'click': unknown operation '" + spec.click + "'");
  return it->second;
}

}  // namespace

// The pointer refers into `screens`, so it is good only while this layout lives and that vector is
// unchanged. An unknown name gives null.
const ScreenSpec* ScreenLayout::Screen(std::string_view name) const {
  for (const ScreenSpec& s : screens)
    if (s.frame.name == name) return &s;
  return nullptr;
}

// Lists the top-level widgets first, then those of each screen in file order. The pointers refer
// into this layout, so the result must not outlive it.
std::vector<std::pair<std::string, const WidgetSpec*>> ScreenLayout::Clicks() const {
  std::vector<std::pair<std::string, const WidgetSpec*>> out;
  auto add = [&out](const std::vector<WidgetSpec>& widgets) {
    for (const WidgetSpec& w : widgets)
      if (!w.click.empty()) out.emplace_back(w.click, &w);
  };
  add(widgets);
  for (const ScreenSpec& s : screens) add(s.widgets);
  return out;
}

// Rethrows TOML syntax errors as ScreenLayoutError, so callers have one type to catch for both bad
// syntax and bad content.
ScreenLayout ParseScreenLayout(std::string_view text, const std::string& file) {
  toml::table root;
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& error) {
    throw ScreenLayoutError(file + ":" + std::to_string(error.source().begin.line) +
                            ": expected valid TOML (" + std::string(error.description()) + ")");
  }
  return Parser(file).Read(root);
}

ScreenLayout LoadScreenLayout(const std::filesystem::path& path) {
  // Binary mode passes the bytes on to the TOML parser without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScreenLayoutError(path.string() + ": expected a readable screen layout");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScreenLayout(text.str(), path.string());
}

// Looks each click up just as BuildWidget will, and drops the result. Calling it early reports a
// missing operation before any object exists.
void CheckOperations(const ScreenLayout& layout, const ScreenOperations& operations) {
  for (const auto& [name, widget] : layout.Clicks()) Resolve(*widget, operations, layout.file);
}

// Searches in the order made, so with repeated names the first one is returned. Missing always
// throws, so no return follows the loop.
GameObject& BuiltWidgets::Object(std::string_view name) const {
  for (const auto& [made_name, object] : made_)
    if (made_name == name) return *object;
  Missing(name, "in the layout");
}

// Gives an empty list for an unknown name, where Object throws.
std::vector<GameObject*> BuiltWidgets::All(std::string_view name) const {
  std::vector<GameObject*> out;
  for (const auto& [made_name, object] : made_)
    if (made_name == name) out.push_back(object);
  return out;
}

bool BuiltWidgets::Has(std::string_view name) const {
  for (const auto& entry : made_)
    if (entry.first == name) return true;
  return false;
}

void BuiltWidgets::Missing(std::string_view name, std::string_view what) const {
  throw ScreenLayoutError(file_ + ": the game needs a widget '" + std::string(name) + "' " +
                          std::string(what));
}

// Each branch sets the kind's defaults first and then the fields the file gives. Fields that a
// kind does not use are passed over silently.
GameObject* BuildWidget(const WidgetSpec& spec, GameObject& parent,
                        const ScreenOperations& operations, const std::string& file) {
  // Looked up before anything is created, so an unknown operation throws without leaving a
  // half-made object in the scene. This holds for kinds that ignore clicks too.
  std::function<void()> click = Resolve(spec, operations, file);
  UIWidget* widget = nullptr;
  GameObject* object = nullptr;
  if (spec.kind == "group") {
    object = SceneManager::GetActiveScene().CreateGameObject(spec.name, &parent.transform());
  } else if (spec.kind == "label") {
    auto* label = AddWidget<UILabel>(parent, spec.name, spec.rect);
    label->text = spec.text;
    // The palette's colour and the shadow go in before StyleText so that the file's values can
    // replace them.
    label->style.color = pal::kText;
    label->style.shadow = true;
    StyleText(label->style, spec, 30, false);
    widget = label;
  } else if (spec.kind == "button") {
    auto* button = AddWidget<UIButton>(parent, spec.name, spec.rect);
    button->label = spec.text;
    StyleButtonLook(*button, spec);
    button->onClick = std::move(click);
    widget = button;
  } else if (spec.kind == "toggle" || spec.kind == "tab") {
    UIToggle* toggle = spec.kind == "tab" ? AddWidget<UITab>(parent, spec.name, spec.rect)
                                          : AddWidget<UIToggle>(parent, spec.name, spec.rect);
    toggle->label = spec.text;
    toggle->group = spec.group;
    // Written directly and not through Set, so building a screen sets off no operation; the
    // callback is attached only afterwards.
    toggle->value = spec.on;
    toggle->pressRefires = spec.refire;
    StyleText(toggle->style, spec, spec.kind == "tab" ? 28 : 36, spec.kind == "tab");
    // Turning on one member of a group turns the others off, and each of them reports that change.
    // Passing on only `on` keeps the replaced tab from calling its operation again.
    if (click)
      toggle->onValueChanged = [click = std::move(click)](bool on) {
        if (on) click();
      };
    widget = toggle;
  } else if (spec.kind == "slider") {
    auto* slider = AddWidget<UISlider>(parent, spec.name, spec.rect);
    if (spec.style == "card") pal::StyleSlider(*slider);
    if (spec.radius) slider->cornerRadius = *spec.radius;
    if (spec.thumb) slider->thumbLength = *spec.thumb;
    if (spec.vertical)
      slider->direction =
          *spec.vertical ? UISlider::Direction::vertical : UISlider::Direction::horizontal;
    widget = slider;
  } else if (spec.kind == "panel" || spec.kind == "image") {
    // Both kinds are handled through the UIPanel pointer, so an image takes the same background,
    // outline and radius as a panel.
    UIPanel* panel = spec.kind == "image" ? AddWidget<UISprite>(parent, spec.name, spec.rect)
                                          : AddWidget<UIPanel>(parent, spec.name, spec.rect);
    if (spec.style == "card") pal::StylePanel(*panel);
    if (spec.background) panel->background = *spec.background;
    if (spec.background_bottom) panel->backgroundBottom = *spec.background_bottom;
    if (spec.radius) panel->cornerRadius = *spec.radius;
    if (spec.outline) panel->outline = *spec.outline;
    if (spec.outline_width) panel->outlineWidth = *spec.outline_width;
    widget = panel;
  } else if (spec.kind == "bar") {
    auto* bar = AddWidget<UIProgressBar>(parent, spec.name, spec.rect);
    if (spec.background) bar->background = *spec.background;
    if (spec.color) bar->fill = *spec.color;
    if (spec.radius) bar->cornerRadius = *spec.radius;
    if (spec.vertical) bar->vertical = *spec.vertical;
    widget = bar;
  } else if (spec.kind == "dial") {
    auto* dial = AddWidget<UIDial>(parent, spec.name, spec.rect);
    if (spec.full_scale) dial->fullScale = *spec.full_scale;
    if (spec.ticks) dial->majorTicks = *spec.ticks;
    if (spec.divisor) dial->numberDivisor = *spec.divisor;
    if (spec.red_from) dial->redFrom = *spec.red_from;
    if (spec.color) dial->accent = *spec.color;
    dial->caption = spec.text;
    dial->unit = spec.unit;
    widget = dial;
  } else if (spec.kind == "needle") {
    widget = AddWidget<UINeedle>(parent, spec.name, spec.rect);
  }
  // A group has no widget, so anchor, depth and alpha do not apply to it. Without an anchor in the
  // file the widget keeps its own.
  if (widget) {
    object = &widget->gameObject();
    if (spec.has_anchor) widget->anchor = spec.anchor;
    widget->depth = spec.depth;
    widget->alpha = spec.alpha;
  }
  // Done last, when the object is fully set up. BuildWidgets passes active as true and does this
  // step itself later.
  if (object && !spec.active) object->SetActive(false);
  return object;
}

namespace {
// Widgets shown off at start go off once all are made, so that children are made under an
// active parent, as they wake.
void SwitchOff(const std::vector<WidgetSpec>& specs, const BuiltWidgets& made, size_t first) {
  // Relies on BuildWidgets adding one entry for each spec, in order. If `made` held 5 objects
  // before, specs[2] is At(7).
  for (size_t i = 0; i < specs.size(); ++i)
    if (!specs[i].active) made.At(first + i).SetActive(false);
}
}  // namespace

void BuildWidgets(const std::vector<WidgetSpec>& specs, GameObject& content,
                  const ScreenOperations& operations, const std::string& file, BuiltWidgets& out) {
  // `out` may already hold widgets from an earlier call, so remember where this batch starts.
  const size_t first = out.size();
  std::vector<std::pair<std::string, GameObject*>> here;
  for (const WidgetSpec& spec : specs) {
    GameObject* parent = &content;
    // Searches backwards, so the latest widget of that name becomes the parent. `here` holds only
    // this call's widgets, which keeps names from other screens out of the search. If nothing
    // matches, the parent stays `content`.
    if (!spec.parent.empty())
      for (auto it = here.rbegin(); it != here.rend(); ++it)
        if (it->first == spec.parent) {
          parent = it->second;
          break;
        }
    // A copy, so that the caller's spec keeps the real `active` for SwitchOff to read.
    WidgetSpec on = spec;
    on.active = true;
    GameObject* made = BuildWidget(on, *parent, operations, file);
    here.emplace_back(spec.name, made);
    out.Add(spec.name, made);
  }
  SwitchOff(specs, out, first);
}

// Replaces the style's alignment, colour and shadow according to the tab's state; size, weight and
// outline still come from the style.
void UITab::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  const float s = Scale();
  GUI::Box(r, Faded(value ? pal::kAccent : pal::kButton), pal::kButtonRadius * s);
  if (!value) GUI::BoxOutline(r, Faded(pal::kEdge), pal::kButtonRadius * s, 2 * s);
  TextStyle text = OnScreen(style);
  // OnScreen returns a scaled copy, so the changes below do not build up in `style` from frame to
  // frame. The text is dark without a shadow on the lit tab, light with one otherwise.
  text.align = TextAlign::center;
  text.color = Faded(value ? Color{0.07f, 0.07f, 0.08f, 1} : pal::kText);
  text.shadow = !value;
  GUI::Label(r, label, text);
}

}  // namespace fp
