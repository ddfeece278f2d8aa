// The player's controls: rebinding, clashes, the stored form and what a corrupt store gives.
#include "game/common/controls.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// Finds an action by its label, comparing text and not pointers. An unknown label fails the test
// but still returns the first action, so the reference is valid.
const ControlAction& Action(const char* label) {
  for (const ControlAction& action : ControlActions())
    if (std::string(action.label) == label) return action;
  ADD_FAILURE() << "no action " << label;
  return ControlActions().front();
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<test::HeadlessApp>([](Scene&) {});
  }
  void TearDown() override {
    app.reset();
    // Input is global state, so rebound keys would otherwise carry over into the next test.
    Input::Reset();
  }
  // The next start of the game: the store read again into fresh default bindings.
  void Restart() {
    // Nothing is saved here, so what comes back is what rebinding or resetting had itself written
    // to the store.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(app->dataDir() / "prefs.db"));
    // Must come before LoadControls: the defaults are laid down first and the stored bindings
    // replace them. The other way round would wipe what was loaded.
    Input::Reset();
    LoadControls();
  }
  // Key states set by a test are read through the axes after a new input frame has begun.
  static void Frame() { Input::BeginFrame(1.0f / 30, 0); }

  std::unique_ptr<test::HeadlessApp> app;
};

TEST_F(ControlsTest, RebindingTakesFreeKeysRefusesTakenOnesAndIsStored) {
  struct Case {
    const char* action;
    KeyCode key;
    bool taken;
    const char* clash;
  };
  // The cases run in order on the same bindings, with no reset between them. A refused one names
  // the label of the action that holds the key.
  const std::vector<Case> cases = {
      {"RAISE CLUTCH", KeyCode::v, true, ""},
      {"THROTTLE", KeyCode::e, false, "SHIFT UP"},  // a clash is shown, not taken
      {"STEER LEFT", KeyCode::d, false, "STEER RIGHT"},
      {"STEER LEFT", KeyCode::j, true, ""},
      {"PAUSE / BACK", KeyCode::p, true, ""},
      {"SHIFT UP", KeyCode::e, true, ""},  // its own key again
  };
  for (const Case& c : cases) {
    const RebindResult result = RebindKey(Action(c.action), c.key);
    EXPECT_EQ(result.taken, c.taken) << c.action << " to " << KeyName(c.key);
    EXPECT_EQ(result.clash, c.clash) << c.action << " to " << KeyName(c.key);
  }
  EXPECT_EQ(KeysOf("Clutch"), "V");
  EXPECT_EQ(KeysOf("Throttle"), "Up Arrow or W") << "the refused key changed nothing";
  // STEER LEFT and STEER RIGHT are two sides of the one Horizontal axis; true asks for the
  // negative side, which is left.
  EXPECT_EQ(KeysOf("Horizontal", true), "J");

  Restart();
  EXPECT_EQ(KeysOf("Clutch"), "V") << "read back from the store";
  EXPECT_EQ(KeysOf("Horizontal", true), "J");
  EXPECT_EQ(KeysOf("Horizontal"), "Right Arrow or D");
  Input::SetKey(KeyCode::v, true);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Clutch"), 1) << "the new key drives the action";
  // V is released before C is pressed, or V alone would keep the axis at 1.
  Input::SetKey(KeyCode::v, false);
  Input::SetKey(KeyCode::c, true);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Clutch"), 0) << "and the old one no longer does";
  EXPECT_EQ(PromptKey("Clutch"), "V") << "prompts name the key bound";
}

TEST_F(ControlsTest, ControllerButtonsRebindBesideTheAnalogParts) {
  EXPECT_FALSE(RebindButton(Action("BRAKE"), ControllerButton::y).taken) << "Y is SHIFT UP's";
  ASSERT_TRUE(RebindButton(Action("THROTTLE"), ControllerButton::a).taken);
  EXPECT_EQ(PadOf("Throttle"), "Right Trigger or A") << "the trigger stays";
  Restart();
  EXPECT_EQ(PadOf("Throttle"), "Right Trigger or A");
}

TEST_F(ControlsTest, ResetPutsEveryActionBackAndClearsTheStore) {
  ASSERT_TRUE(RebindKey(Action("RAISE CLUTCH"), KeyCode::v).taken);
  // The store key is built from the binding's name, Clutch, not from the label on screen. Checking
  // it here makes sure the reset has something to remove.
  ASSERT_TRUE(Prefs::HasKey("controls_Clutch"));
  ResetControls();
  EXPECT_FALSE(Prefs::HasKey("controls_Clutch"));
  EXPECT_EQ(KeysOf("Clutch"), "C");
  // Shows that the default also holds after a fresh load, not just in memory.
  Restart();
  EXPECT_EQ(KeysOf("Clutch"), "C");
}

TEST_F(ControlsTest, ACorruptStoredBindingFallsBackToTheDefaultWithALogLine) {
  const std::vector<std::string> corrupt = {
      "pos=Nonsense;neg=;pad=",  // no such key
      "C",                       // no fields
      "pos=C;neg=;pad=Turbo",    // no such button
      "neg=;pos=C;pad=",         // fields out of order
  };
  for (const std::string& text : corrupt) {
    Prefs::SetString("controls_Clutch", text);
    // A valid entry beside each corrupt one. T differs from the default E, so finding it proves
    // that the entry was read.
    Prefs::SetString("controls_ShiftUp", "pos=T;neg=;pad=Y");
    Prefs::Save();
    // New for each text and made just before the load, so a line logged for an earlier text cannot
    // satisfy the check.
    LogCapture log;
    Restart();
    EXPECT_EQ(KeysOf("Clutch"), "C") << text;
    EXPECT_TRUE(log.Contains("controls_Clutch") || log.Contains("binding of Clutch")) << text;
    EXPECT_EQ(KeysOf("ShiftUp"), "T") << "the readable one is kept: " << text;
  }
}

TEST(ControlsFormat, EveryDefaultBindingSurvivesItsStoredForm) {
  for (const AxisBinding& binding : DefaultBindings()) {
    const std::string text = FormatBinding(binding);
    // The stored text has only the pos, neg and pad fields, so the default binding is passed in to
    // supply the rest, such as the name.
    const std::optional<AxisBinding> back = ParseBinding(binding, text);
    ASSERT_TRUE(back) << binding.name << ": " << text;
    EXPECT_EQ(FormatBinding(*back), text) << binding.name;
  }
  EXPECT_EQ(KeyLabel(KeyCode::left_shift), "Left Shift");
  EXPECT_EQ(KeyLabel(KeyCode::alpha1), "1");
  EXPECT_EQ(KeyLabel(KeyCode::page_up), "Page Up");
}

// The README's controls table is the default bindings, row for row.
TEST(ControlsReadme, TheControlsTableFollowsTheBindings) {
  // The rows are built from the live bindings, so these must be the defaults whatever ran before.
  Input::Reset();
  // This file's path as the compiler saw it: absolute, or relative to the build folder, which
  // is the test's working folder or one above it.
  std::filesystem::path source = __FILE__;
  for (const char* up : {".", "..", "../.."})
    if (source.is_relative() && std::filesystem::exists(up / source)) source = up / source;
  // The source lies in tests/game/common, so three levels up is the folder that holds the README.
  const auto readme = source.parent_path() / "../../../README.md";
  std::ifstream in(readme);
  ASSERT_TRUE(in) << readme;
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // All rows are joined into one string, so the search succeeds only if the README has them
  // together and in the order of ControlActions.
  std::string expected;
  for (const ControlAction& action : ControlActions())
    expected += std::string("| ") + action.label + " | " + KeysOf(action.binding, action.negative) +
                " | " + PadText(action) + " |\n";
  EXPECT_NE(text.find(expected), std::string::npos) << "README.md should hold these rows:\n"
                                                    << expected;
}

}  // namespace
}  // namespace fp
