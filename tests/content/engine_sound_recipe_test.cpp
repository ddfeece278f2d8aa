// The engine-sound recipes are data: the game's file gives every kind its figures, and a fault
// in it is named by file and key.
#include "content/engine_sound_recipe.h"

#include "engine/platform/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// Reads the game's engines.toml and checks the parser from both sides: the text as it stands must
// give a recipe for each kind, and a copy with one fault must give none, plus a message naming the
// fault. Swap and Cut make the faulty copies in memory, so the file on disk is never touched and
// each case differs from the good text by one edit. A file that cannot be opened reads as an empty
// text here without an error, and shows up later as a failed edit.
std::string GameRecipesText() {
  std::ifstream in(ContentDir() / "sounds" / "engines.toml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `text` with its first `from` replaced by `to`.
std::string Swap(std::string text, std::string_view from, std::string_view to) {
  // Only the first match changes, so the fault lands in the first table that holds the text; that
  // is why most of the messages below name turbo_diesel.
  const size_t at = text.find(from);
  // Once the data file no longer holds the searched text, this fails and names it, rather than
  // leaving a parse that succeeds for no visible reason.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// `text` without what lies from `from` up to `to`.
std::string Cut(std::string text, std::string_view from, std::string_view to) {
  // The erased part starts with `from` and stops short of `to`, so the next table keeps its
  // heading. With either mark missing the text comes back whole.
  const size_t a = text.find(from), b = text.find(to);
  EXPECT_LT(a, b) << from;
  return a < b && b != std::string::npos ? text.erase(a, b - a) : text;
}

std::string Problems(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  return all;
}

TEST(EngineSoundRecipes, TheGamesFileGivesEveryKindItsOwnVoice) {
  std::vector<std::string> problems;
  const std::optional<EngineRecipes> recipes =
      ParseEngineRecipes(GameRecipesText(), "engines.toml", problems);
  ASSERT_TRUE(recipes) << Problems(problems);
  for (size_t i = 0; i < recipes->size(); ++i) {
    // Recipes and kinds share one order: recipe i belongs to kind i.
    const EngineRecipe& r = (*recipes)[i];
    SCOPED_TRACE(std::string(EngineSoundKindName(kAllEngineSoundKinds[i])));
    EXPECT_EQ(r.turbine, kAllEngineSoundKinds[i] == EngineSoundKind::turbine);
    EXPECT_TRUE(r.loop.looped && r.pull.looped) << "the running and pulling sounds loop";
    EXPECT_FALSE(r.launch.looped || r.rundown.looped);
    // Compares each pair once: recipe 3 is checked against 0, 1 and 2, recipe 0 against none.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(r.seed, (*recipes)[j].seed) << "a noise of its own";
  }
  // The fixed index holds only while radial is the fifth kind; the assertion that follows catches
  // a reordered list before the figures are compared.
  const EngineRecipe& radial = (*recipes)[4];
  ASSERT_EQ(kAllEngineSoundKinds[4], EngineSoundKind::radial);
  EXPECT_EQ(radial.piston.cylinders, 18);
  // One gain for each of the 18 cylinders.
  EXPECT_EQ(radial.piston.firing_gain.size(), 18u);
  EXPECT_FLOAT_EQ(radial.launch.rpm.At(0), 0.32f);
}

TEST(EngineSoundRecipes, EveryFaultNamesTheFileAndTheKey) {
  const std::string good = GameRecipesText();
  struct Case {
    const char* what;
    std::string text;
    // Matched as a part of the parser's output, so it may stop early, as "line " does before the
    // line number.
    const char* message;
  };
  const Case cases[] = {
      {"not TOML", Swap(good, "seed = 11", "seed = = 11"), "engines.toml: line "},
      {"a kind left out", Cut(good, "[radial]", "[garden_single]"),
       "engines.toml: radial: expected a table, missing"},
      {"an unknown voice", Swap(good, "voice = \"piston\"", "voice = \"diesel\""),
       "engines.toml: turbo_diesel.voice: expected one of \"piston\" \"turbine\", found "
       "\"diesel\""},
      {"no cylinders", Swap(good, "cylinders = 6", "cylinders = 0"),
       "engines.toml: turbo_diesel.cylinders: expected a whole number from 1 to 32"},
      {"a resonance of two figures", Swap(good, "body = [[95, 2.5, 0.6]", "body = [[95, 2.5]"),
       "engines.toml: turbo_diesel.body: expected [[hz, q, gain], ...] resonances"},
      {"a hiss band of one figure", Swap(good, "hiss_band = [1800, 0.7, 1]", "hiss_band = [1800]"),
       "engines.toml: turbo_diesel.hiss_band: expected [hz, q, gain]"},
      {"a loop flag as a number", Swap(good, "looped = true", "looped = 1"),
       "engines.toml: turbo_diesel.loop.looped: expected true or false, found 1"},
      {"a curve before the start", Swap(good, "rpm = [[0, 0.32]", "rpm = [[-1, 0.32]"),
       "engines.toml: turbo_diesel.launch.rpm: expected a number from 0 to 1.2, or [[time s, "
       "value], ...]"},
      {"a load above full", Swap(good, "load = [[0, 0.5]", "load = [[0, 1.5]"),
       "engines.toml: turbo_diesel.launch.load: expected a number from 0 to 1, or"},
      {"a recording without its length", Swap(good, "seconds = 4.5\n", ""),
       "engines.toml: turbo_diesel.rundown.seconds: expected a number from 0.1 to 30 (s), "
       "missing"},
      {"a turbine without partials", Swap(good, "partials = [[1, 1]", "partials_ = [[1, 1]"),
       "engines.toml: turbine.partials: expected [[ratio to the whine, gain], ...], missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a message from an earlier fault cannot satisfy this one.
    std::vector<std::string> problems;
    EXPECT_FALSE(ParseEngineRecipes(c.text, "engines.toml", problems));
    EXPECT_NE(Problems(problems).find(c.message), std::string::npos) << Problems(problems);
  }
}

}  // namespace
}  // namespace fp
