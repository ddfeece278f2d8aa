// The game's skies are data the content gives the engine: they load, reach the engine in their
// order, and a fault is named by file and key.
#include "content/sky_presets.h"

#include "engine/platform/paths.h"
#include "engine/render/sky.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// Puts each problem on a line of its own, so that one search covers the whole list and a failed
// check can print it.
std::string Problems(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  return all;
}

TEST(SkyPresets, TheGamesSkiesReachTheEngineInTheirOrder) {
  std::ifstream in(ContentDir() / "skies.toml");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  // The file is parsed here directly to get the expected list, which is then compared with what
  // UseGameSkies has handed to the engine.
  const std::optional<std::vector<SkyMaterial>> skies =
      ParseSkyPresets(text.str(), "skies.toml", problems);
  ASSERT_TRUE(skies) << Problems(problems);
  UseGameSkies();
  // The counts must agree before the loop, because it uses the engine's index to reach into the
  // parsed list.
  ASSERT_EQ(Skies::Count(), static_cast<int>(skies->size()));
  for (int i = 0; i < Skies::Count(); ++i) {
    EXPECT_EQ(Skies::Get(i).name, (*skies)[static_cast<size_t>(i)].name);
    EXPECT_EQ(Skies::Get(i).zenith.b, (*skies)[static_cast<size_t>(i)].zenith.b);
  }
  // Index 0 is a valid place in the list, so the check is for zero or more.
  EXPECT_GE(Skies::IndexOf("Town glow"), 0) << "the track's floodlit night";
}

TEST(SkyPresets, ALeftOutFigureTakesTheEnginesDefault) {
  std::vector<std::string> problems;
  const auto skies = ParseSkyPresets("[[skies]]\nname = \"Plain\"\nstars = 0.5\n", "s", problems);
  ASSERT_TRUE(skies) << Problems(problems);
  // The expected values come from a default-made SkyMaterial and not from written numbers, so this
  // test still holds when the engine's defaults change.
  const SkyMaterial defaults;
  // An exact comparison works here because 0.5 has an exact binary form.
  EXPECT_EQ((*skies)[0].stars, 0.5f);
  EXPECT_EQ((*skies)[0].zenith.g, defaults.zenith.g);
  EXPECT_EQ((*skies)[0].suggested_light_euler.x, defaults.suggested_light_euler.x);
}

TEST(SkyPresets, EveryFaultNamesTheFileAndTheKey) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  // Entries are counted from 0 in the messages, and a repeated name is charged to the later sky:
  // of two called "Dusk", the second is reported as skies[1].
  const Case cases[] = {
      {"not TOML", "[[skies]\n", "skies.toml: line 1: expected valid TOML"},
      {"no skies", "title = \"none\"\n", "skies.toml: skies: expected an array of tables, missing"},
      {"an empty list", "skies = []\n", "skies.toml: skies: expected at least one sky"},
      {"a sky without a name", "[[skies]]\nnight = true\n",
       "skies.toml: skies[0].name: expected a text, missing"},
      {"two skies of one name", "[[skies]]\nname = \"Dusk\"\n[[skies]]\nname = \"Dusk\"\n",
       "skies.toml: skies[1].name: expected a name no other sky has"},
      {"a colour of two numbers", "[[skies]]\nname = \"Dusk\"\nzenith = [0.2, 0.3]\n",
       "skies.toml: skies[0].zenith: expected 3 or 4 numbers [r, g, b, a] from 0 to 1"},
      {"a colour above full", "[[skies]]\nname = \"Dusk\"\nhorizon = [0.2, 1.3, 0.5]\n",
       "skies.toml: skies[0].horizon: expected 3 or 4 numbers [r, g, b, a] from 0 to 1"},
      {"clouds beyond overcast", "[[skies]]\nname = \"Dusk\"\ncloud_cover = 2\n",
       "skies.toml: skies[0].cloud_cover: expected a number from 0 to 1 (0 clear .. 1 overcast), "
       "found 2"},
      {"night as a text", "[[skies]]\nname = \"Dusk\"\nnight = \"yes\"\n",
       "skies.toml: skies[0].night: expected true or false, found \"yes\""},
      {"a light of two angles", "[[skies]]\nname = \"Dusk\"\nsuggested_light_euler = [40, 30]\n",
       "skies.toml: skies[0].suggested_light_euler: expected 3 numbers [pitch down, yaw, roll]"},
  };
  for (const Case& c : cases) {
    // Adds the case's description to any failure inside the loop, since the cases share the same
    // check lines.
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems;
    // One fault refuses the whole list: with two skies named "Dusk" not even the first is
    // returned.
    EXPECT_FALSE(ParseSkyPresets(c.text, "skies.toml", problems));
    EXPECT_NE(Problems(problems).find(c.message), std::string::npos) << Problems(problems);
  }
}

}  // namespace
}  // namespace fp
