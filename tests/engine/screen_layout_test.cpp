// Screen layout files: what a good file builds, and the message a broken one gets, which names
// the file and line, the widget and the key so whoever edits the file finds the fault.
#include "engine/ui/screen_layout.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fp {
namespace {

// Gives the tests a running app with an empty scene, which is where built widgets need to put
// their objects.
class ScreenLayoutFile : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<test::HeadlessApp>([](Scene&) {});
  }
  void TearDown() override { app_.reset(); }
  std::unique_ptr<test::HeadlessApp> app_;
};

// "Row" has no repeat count: its three texts alone make three rows. "Box" stands before "Row"
// because a parent must already have been made when a widget names it.
constexpr const char* kGood = R"(
[colors]
warm = [0.9, 0.5, 0.1]

[[screen]]
name = "Menu"
rect = [60, 130, 560, 900]
anchor = "left"
background = "panel"
layer = "base"
slide = { from = [60, 130], to = [-760, 130] }
hidden_at = 1
widget = [
  { kind = "label", name = "Title", rect = [100, 150, 480, 80], text = "YOUR GARAGE", size = 52, bold = true, color = "warm" },
  { kind = "button", name = "Go", rect = [100, 310, 480, 82], text = "PLAY", style = "primary", click = "Play" },
  { kind = "group", name = "Box", active = false },
  { kind = "label", name = "Row", parent = "Box", rect = [100, 400, 200, 40], step = [0, 50], texts = ["One", "Two", "Three"] },
]
)";

// Follows one file through both stages: parsing gives plain specs with the repeats already
// unrolled, and building turns them into objects that are then looked up by name.
TEST_F(ScreenLayoutFile, AGoodFileBuildsItsWidgetsWithTheirPlacesTextsLooksAndClicks) {
  const ScreenLayout layout = ParseScreenLayout(kGood, "good.toml");
  ASSERT_EQ(layout.screens.size(), 1u);
  const ScreenSpec& menu = layout.screens[0];
  EXPECT_EQ(menu.frame.name, "Menu");
  EXPECT_EQ(menu.layer, "base");
  ASSERT_TRUE(menu.slide_to.has_value());
  EXPECT_EQ(menu.slide_to->x, -760);
  EXPECT_EQ(menu.hidden_at, 1);
  // Title, Go and Box count once each and Row three times, which makes six.
  ASSERT_EQ(menu.widgets.size(), 6u) << "the repeat unrolls into three rows";

  int plays = 0;
  // The file holds only the name of an operation; this table ties the name to code when the
  // widgets are built.
  const ScreenOperations operations = {{"Play", [&plays] { ++plays; }}};
  GameObject* root = SceneManager::GetActiveScene().CreateGameObject("Root");
  // Collects the objects as they are built. The three rows share one name, so they are fetched
  // together with All and not with Get.
  BuiltWidgets made("good.toml");
  BuildWidgets(menu.widgets, *root, operations, "good.toml", made);

  const UILabel& title = made.Get<UILabel>("Title");
  EXPECT_EQ(title.text, "YOUR GARAGE");
  EXPECT_EQ(title.style.size, 52);
  EXPECT_TRUE(title.style.bold);
  EXPECT_FLOAT_EQ(title.style.color.g, 0.5f) << "a colour named in the file's [colors]";
  UIButton& go = made.Get<UIButton>("Go");
  EXPECT_EQ(go.label, "PLAY");
  EXPECT_FLOAT_EQ(go.background.g, palette::kGo.g);
  // Pressed directly, with no input script and no frame, so only the link from button to operation
  // is tested.
  go.Press();
  EXPECT_EQ(plays, 1) << "the click calls the operation it names";

  const std::vector<GameObject*> rows = made.All("Row");
  ASSERT_EQ(rows.size(), 3u);
  const char* const texts[] = {"One", "Two", "Three"};
  for (size_t i = 0; i < rows.size(); ++i) {
    const UILabel* row = rows[i]->GetComponent<UILabel>();
    EXPECT_EQ(row->text, texts[i]);
    // The rows stand at 400, 450 and 500, since the first repeat is not moved.
    EXPECT_EQ(row->rect.y, 400 + 50 * static_cast<float>(i)) << "each repeat moves on a step";
    EXPECT_EQ(row->transform().parent(), &made.Object("Box").transform());
  }
  EXPECT_FALSE(made.Object("Box").activeSelf()) << "shown off at start, its rows made first";
  // A name that was never built throws instead of giving null, so a typing error in calling code
  // shows up at the lookup.
  EXPECT_THROW(made.Object("Nothing"), ScreenLayoutError);
}

// Each case has one fault in an otherwise acceptable text. The pieces are searched for one by one,
// so the wording between them may change without breaking the test, but the place, the widget, the
// key and the fault have to stay in the message where a case lists them.
TEST_F(ScreenLayoutFile, ABrokenFileIsRefusedWithItsFileLineWidgetAndKey) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> message;  // every piece must be in the message
  };
  const Case cases[] = {
      {"unknown kind",
       "widget = [\n{ kind = \"knob\", name = \"Volume\", rect = [0, 0, 9, 9] },\n]",
       {"broken.toml:2", "widget 'Volume'", "key 'kind'", "unknown kind 'knob'"}},
      {"missing rect",
       "widget = [ { kind = \"button\", name = \"PlayButton\" } ]",
       {"broken.toml:1", "widget 'PlayButton'", "key 'rect'", "missing"}},
      {"rect of three",
       "widget = [ { kind = \"label\", name = \"T\", rect = [1, 2, 3] } ]",
       {"widget 'T'", "key 'rect'", "expected 4 numbers"}},
      {"missing kind",
       "widget = [ { name = \"T\", rect = [1, 2, 3, 4] } ]",
       {"widget 'T'", "key 'kind'", "missing"}},
      {"missing name",
       "widget = [ { kind = \"label\", rect = [1, 2, 3, 4] } ]",
       {"widget", "key 'name'", "missing"}},
      {"misspelt key",
       "widget = [ { kind = \"label\", name = \"T\", rect = [1, 2, 3, 4], txet = \"A\" } ]",
       {"widget 'T'", "key 'txet'", "unknown key"}},
      {"unknown anchor",
       "widget = [ { kind = \"label\", name = \"T\", rect = [1, 2, 3, 4], anchor = \"middle\" } ]",
       {"widget 'T'", "key 'anchor'", "unknown anchor 'middle'"}},
      {"unknown colour",
       "widget = [ { kind = \"label\", name = \"T\", rect = [1, 2, 3, 4], color = \"teal\" } ]",
       {"widget 'T'", "key 'color'", "unknown colour 'teal'"}},
      {"unknown button style",
       "widget = [ { kind = \"button\", name = \"B\", rect = [1, 2, 3, 4], style = \"loud\" } ]",
       {"widget 'B'", "key 'style'", "unknown button style 'loud'"}},
      {"texts short of the repeat",
       "widget = [ { kind = \"label\", name = \"R\", rect = [1, 2, 3, 4], repeat = 3, texts = "
       "[\"a\", \"b\"] } ]",
       {"widget 'R'", "key 'texts'", "expected 3 texts"}},
      {"parent not made yet",
       "widget = [ { kind = \"label\", name = \"R\", parent = \"Later\", rect = [1, 2, 3, 4] } ]",
       {"widget 'R'", "key 'parent'", "'Later'"}},
      {"a screen with a kind",
       "[[screen]]\nname = \"S\"\nkind = \"label\"\nrect = [0, 0, 1, 1]\n",
       {"widget 'S'", "key 'kind'", "always a panel"}},
      {"unknown top-level table", "[[screens]]\nname = \"S\"\n", {"key 'screens'", "unknown key"}},
      {"bad TOML", "widget = [ { kind = \"label\" ", {"broken.toml:1", "expected valid TOML"}},
  };
  for (const Case& c : cases) {
    try {
      ParseScreenLayout(c.text, "broken.toml");
      // Reached only if parsing did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ScreenLayoutError& error) {
      const std::string message = error.what();
      for (const std::string& piece : c.message)
        EXPECT_NE(message.find(piece), std::string::npos)
            << c.what << ": \"" << piece << "\" is not in: " << message;
    }
  }
}

// The parser does not know the operations, so a misspelt click gets through it and is caught by a
// separate check, to be run before building. The widget's name matches an operation here, which
// shows that the click value is what gets compared.
TEST_F(ScreenLayoutFile, AClickNamingNoOperationIsRefusedBeforeAnythingIsBuilt) {
  const ScreenLayout layout = ParseScreenLayout(
      "widget = [\n{ kind = \"button\", name = \"Quit\", rect = [0, 0, 9, 9], click = \"Qiut\" "
      "},\n]",
      "menu.toml");
  const ScreenOperations operations = {{"Quit", [] {}}};
  try {
    CheckOperations(layout, operations);
    ADD_FAILURE() << "an unknown operation was accepted";
  } catch (const ScreenLayoutError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("menu.toml:2: widget 'Quit': key 'click': unknown operation 'Qiut'"),
              std::string::npos)
        << message;
  }
}

// With no text to point into, the message has to carry at least the path that was asked for.
TEST_F(ScreenLayoutFile, AMissingFileIsNamed) {
  try {
    LoadScreenLayout("/nonexistent/ui/garage.toml");
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const ScreenLayoutError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/ui/garage.toml"), std::string::npos);
  }
}

}  // namespace
}  // namespace fp
