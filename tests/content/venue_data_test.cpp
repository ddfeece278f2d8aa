// Venues are data: the loader reads a venue file and names the file and the key of every fault,
// and the game's own venues all load and build.
#include "content/venue_data.h"

#include "engine/platform/paths.h"

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// A small valid venue's top-level lines; a case replaces one of them (or drops it) and may
// add tables after them.
const std::vector<std::pair<std::string, std::string>> kTopLines = {
    {"path", "path = \"Tracks/Test_1\""}, {"lane_length", "lane_length = 130"},
    {"barrier_x", "barrier_x = 6.5"},     {"pits", "pits = [[-14, 2], [-14, 10], [-14, 18]]"},
    {"pit_yaw", "pit_yaw = 90"},          {"bleacher_view", "bleacher_view = [16.5, 6.5, 24]"},
};
// Comes first in each text that adds further tables, so a stand added by a case is reported as
// stands[1]. Swap edits its lines by their exact wording, which ties the cases below to this text.
constexpr const char* kStand = R"(
[[stands]]
style = "wooden_bleachers"
rows = 7
fill = 70
at = [9.5, 22]
length = 30
side = 1
)";

// With no key given, all the top lines are kept. A key alone drops its line, and a key with a line
// replaces it in place: Venue("path") has no path, while Venue("lane_length", "lane_length = 90")
// has a short lane. The tables must come last, because in TOML a key written after a table header
// belongs to that table.
std::string Venue(std::string_view key = {}, std::string_view line = {},
                  std::string_view tables = kStand) {
  std::string text;
  for (const auto& [k, l] : kTopLines) {
    if (k != key)
      text += l + "\n";
    else if (!line.empty())
      text += std::string(line) + "\n";
  }
  return text + std::string(tables);
}

// `text` with its first `from` replaced by `to`.
std::string Swap(std::string text, std::string_view from, std::string_view to) {
  // The wording must be present: when find fails, replace throws out_of_range, so a changed kStand
  // stops the test instead of leaving a case without its fault.
  return text.replace(text.find(from), from.size(), to);
}

// Joins the messages one to a line, so that one search covers them all and a failure can print the
// full list.
std::string Problems(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  return all;
}

TEST(VenueData, AValidVenueReadsWithItsFigures) {
  std::vector<std::string> problems;
  // Adds a second stand, lights and an arena to the small venue, so optional tables and the
  // defaults of keys left out are read in one go.
  const std::string text = Venue({}, {}, std::string(kStand) + R"(
[[stands]]
style = "grandstand"
seats = "blue"
rows = 12
fill = 80
at = [0, 0]
length = 40
side = -1
group = "FarEnd"
group_at = [0, 176]
turn = 90

[[lights]]
x = [-8.1, 8.1]
z = [16, 52]
height = 13

[arena]
half_width = 30
back_z = -40
front_z = 152
height = 18
)");
  const std::optional<VenueSpec> v = ParseVenue(text, "test.toml", problems);
  ASSERT_TRUE(v) << Problems(problems);
  EXPECT_EQ(v->name(), "Test_1");
  // Pits are written as [x, z], so the 10 in [-14, 10] is the z of the second one.
  EXPECT_FLOAT_EQ(v->pits[1].z, 10);
  ASSERT_EQ(v->stands.size(), 2u);
  EXPECT_EQ(v->stands[0].style, "wooden_bleachers");
  // Seats are kept as a flag, with "blue" read as not red.
  EXPECT_FALSE(v->stands[1].red_seats);
  EXPECT_EQ(v->stands[1].group, "FarEnd");
  EXPECT_FLOAT_EQ(v->stands[1].group_at.z, 176);
  ASSERT_EQ(v->lights.size(), 1u);
  EXPECT_FALSE(v->lights[0].towers) << "poles unless towers are asked for";
  // It is the [arena] table that makes a venue indoor; no other key here says so.
  EXPECT_TRUE(v->indoor());
}

// Each broken snippet is refused with a message that names the file and the key's full path.
TEST(VenueData, EveryFaultNamesTheFileAndTheKey) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Limits can depend on other values in the same venue. With barriers at 6.5, a pit at x = -5
  // lies inside them and one at 14 is on the far side from the two at -14. With a lane of 130, the
  // arena's front must be at 142 or beyond, so 100 is refused.
  const Case cases[] = {
      {"not TOML", "path = \"Tracks/Test_1\"\nlane_length = = 3\n",
       "venue.toml: line 2: expected valid TOML"},
      {"no path", Venue("path"), "venue.toml: path: expected a text, missing"},
      {"a path outside the tracks", Venue("path", "path = \"County_1\""),
       "venue.toml: path: expected a resource path under \"Tracks/\""},
      {"a lane too short", Venue("lane_length", "lane_length = 90"),
       "venue.toml: lane_length: expected a number from 130 to 1000 (m of dirt past the start "
       "line), found 90"},
      {"barriers on the lane-edge lines", Venue("barrier_x", "barrier_x = 4.8"),
       "venue.toml: barrier_x: expected a number from 6.5 to 60"},
      {"two pits", Venue("pits", "pits = [[-14, 2], [-14, 10]]"), "venue.toml: pits: expected 3"},
      {"a pit inside the barriers", Venue("pits", "pits = [[-14, 2], [-5, 10], [-14, 18]]"),
       "venue.toml: pits: expected 3 pit spawn points beyond the barriers, all on one side"},
      {"pits on both sides", Venue("pits", "pits = [[-14, 2], [14, 10], [-14, 18]]"),
       "venue.toml: pits: expected 3 pit spawn points beyond the barriers, all on one side"},
      {"a camera of two numbers", Venue("bleacher_view", "bleacher_view = [16.5, 6.5]"),
       "venue.toml: bleacher_view: expected 3 numbers [x, y, z] in m"},
      {"no stands", Venue({}, {}, ""), "venue.toml: stands: expected an array of tables, missing"},
      {"an unknown stand style", Venue({}, {}, "[[stands]]\nstyle = \"tiered\"\n"),
       "venue.toml: stands[0].style: expected one of \"wooden_bleachers\" \"aluminium_bleachers\" "
       "\"grandstand\", found \"tiered\""},
      {"a grandstand without its seats",
       Venue({}, {},
             std::string(kStand) + "[[stands]]\nstyle = \"grandstand\"\nrows = 3\nfill = 50\n"
                                   "at = [9, 60]\nlength = 20\nside = 1\n"),
       "venue.toml: stands[1].seats: expected one of \"red\" \"blue\", missing"},
      {"half a row", Venue({}, {}, Swap(kStand, "rows = 7", "rows = 6.5")),
       "venue.toml: stands[0].rows: expected a whole number from 1 to 40"},
      {"a stand on neither side", Venue({}, {}, Swap(kStand, "side = 1", "side = 0")),
       "venue.toml: stands[0].side: expected +1 or -1"},
      {"a tent of an unknown canvas",
       Venue({}, {},
             std::string(kStand) + "[[tents]]\nfirst = [24, 6]\nstep = 10\ncount = 2\nsize = 5\n"
                                   "yaw = 90\ncanvases = [\"white\", \"green\"]\n"),
       "venue.toml: tents[0].canvases: expected an array of \"white\", \"red\" or \"blue\""},
      {"lights without heights",
       Venue({}, {}, std::string(kStand) + "[[lights]]\nx = [-8, 8]\nz = [16]\n"),
       "venue.toml: lights[0].height: expected a number from 3 to 60 (m), missing"},
      {"a fence of one corner",
       Venue({}, {}, std::string(kStand) + "[[fences]]\ncorners = [[0, 0]]\n"),
       "venue.toml: fences[0].corners: expected 2 or more [x, z] corners in m"},
      {"an arena shorter than its lane",
       Venue({}, {},
             std::string(kStand) +
                 "[arena]\nhalf_width = 30\nback_z = -40\nfront_z = 100\nheight = 18\n"),
       "venue.toml: arena.front_z: expected a number from 142 to 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems;
    EXPECT_FALSE(ParseVenue(c.text, "venue.toml", problems));
    // A search, not a comparison: a message here may be just the start of the real one, and other
    // problems may be listed beside it.
    EXPECT_NE(Problems(problems).find(c.message), std::string::npos) << Problems(problems);
  }
}

// A folder of venues: each file is read in name order, a broken one is left out with its
// problems, and a second venue at a taken path is refused.
TEST(VenueData, AFolderLoadsEachGoodVenueOnce) {
  const std::filesystem::path dir = test::MakeTempDir("venues");
  // Each stream is a temporary that closes at the end of its statement, so the files are fully
  // written before LoadVenues reads them.
  std::ofstream(dir / "a.toml") << Venue();
  std::ofstream(dir / "b.toml") << Venue("lane_length", "lane_length = 12");
  // The same text as a.toml and so the same path. As files are read in name order, a.toml keeps
  // the path and this one is refused.
  std::ofstream(dir / "c.toml") << Venue();
  std::ofstream(dir / "notes.txt") << "not a venue";
  std::vector<std::string> problems;
  const std::vector<VenueSpec> venues = LoadVenues(dir, problems);
  ASSERT_EQ(venues.size(), 1u);
  EXPECT_EQ(venues[0].file, (dir / "a.toml").string());
  const std::string all = Problems(problems);
  EXPECT_NE(all.find("b.toml: lane_length: expected"), std::string::npos) << all;
  EXPECT_NE(all.find("c.toml: path: expected a path no other venue has, found \"Tracks/Test_1\""),
            std::string::npos)
      << all;
  // Two in all, one for b.toml and one for c.toml, which also shows that notes.txt was passed over
  // without complaint.
  EXPECT_EQ(problems.size(), 2u) << all;
}

TEST(VenueData, TheGamesVenuesAllLoad) {
  std::vector<std::string> problems;
  const std::vector<VenueSpec> venues = LoadVenues(ContentDir() / "venues", problems);
  EXPECT_TRUE(problems.empty()) << Problems(problems);
  std::vector<std::string> paths;
  for (const VenueSpec& v : venues) paths.push_back(v.path);
  // Looks for these paths without demanding an exact list, so a new venue file needs no change
  // here, while removing or renaming one of these fails.
  for (const char* path : {"Tracks/County_1", "Tracks/State_1", "Tracks/National_1",
                           "Tracks/Grand_National", "Tracks/Indoor_Arena"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
}

}  // namespace
}  // namespace fp
