/*
 * Checks the rival roster in two ways: the game's own rivals.toml must parse without complaint,
 * and small TOML texts written here show what the parser does with faulty ones. ParseRivalRoster
 * returns an optional roster and adds its complaints to a list the caller passes in, so a test can
 * look at both. Joined turns that list into one text for searching and for failure messages.
 */
#include "content/rival_roster.h"

#include "engine/platform/paths.h"
#include "game/common/classes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(RivalRoster, TheGamesRosterNamesAtLeastFiveDifferentRivalsInEveryClass) {
  std::ifstream in(ContentDir() / "rivals.toml");
  ASSERT_TRUE(in) << "data/rivals.toml is missing";
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  const auto roster = ParseRivalRoster(text.str(), problems);
  ASSERT_TRUE(roster.has_value());
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  std::set<std::string> everyone;
  for (const VehicleClass& c : kVehicleClasses) {
    const auto& rivals = roster->Of(c.name);
    EXPECT_GE(rivals.size(), 5u) << c.name;
    for (const Rival& r : rivals) {
      EXPECT_FALSE(r.hometown.empty() || r.vehicle.empty()) << r.name;
      // The set lives outside the class loop, so a name fails when it comes up a second time, in
      // the same class or in another.
      EXPECT_TRUE(everyone.insert(r.name).second) << r.name << " drives in two classes";
    }
  }
  // The loop above looks up known classes only, so rivals filed under an unknown class name would
  // show up nowhere but in this count.
  EXPECT_EQ(roster->by_class.size(), kVehicleClasses.size()) << "a class name is misspelt";
}

TEST(RivalRoster, BadEntriesAreNamedAndTheRestIsKept) {
  struct Case {
    const char* what;
    const char* text;
    bool parsed;
    const char* problem;  // part of one of the problems
  };
  const Case cases[] = {
      {"not TOML", "[[rival]\nname = 1", false, "not readable as TOML"},
      {"no entries", "title = \"x\"", true, "no [[rival]] entries"},
      {"no name", "[[rival]]\nclass = \"Garden\"\nhometown = \"A\"", true, "rival 1 has no"},
      {"a class short of rivals", "[[rival]]\nclass = \"Garden\"\nname = \"A B\"\n", true,
       "Garden has 1 rivals, 5 are"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> problems;
    const auto roster = ParseRivalRoster(k.text, problems);
    // Only text that is not TOML gives no roster; missing entries or names still give one, with a
    // problem noted.
    EXPECT_EQ(roster.has_value(), k.parsed) << k.what;
    EXPECT_NE(Joined(problems).find(k.problem), std::string::npos) << k.what << ":\n"
                                                                   << Joined(problems);
  }
  std::vector<std::string> problems;
  // The first entry lacks a name and is dropped, so "Kept" ends up at index 0.
  const auto kept = ParseRivalRoster(
      "[[rival]]\nclass = \"Garden\"\n[[rival]]\nclass = \"Garden\"\nname = \"Kept\"", problems, 0);
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->Of("Garden").size(), 1u);
  EXPECT_EQ(kept->Of("Garden")[0].name, "Kept");
  EXPECT_TRUE(kept->Of("Pro Stock").empty());
}

}  // namespace
}  // namespace fp
