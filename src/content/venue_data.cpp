/*
 * Reads venue description files into VenueSpec values, checking each figure as it goes. GameVenues
 * calls LoadVenues once, which goes through a folder's .toml files in sorted order and hands each
 * text to ParseVenue; that reads the lane, barrier, pit and arena figures itself and leaves the
 * dressing to the Read helpers. Problems are collected in one shared list rather than stopping at
 * the first, and a venue that added any is dropped whole. The lane and barrier figures must be
 * read before the pits and the arena, whose limits are worked out from them.
 */
#include "content/venue_data.h"

#include "content/toml_reader.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

constexpr double kFar = 1000;  // m: nothing of a venue stands farther from the start line

// The lane's shortest dirt, and the barriers' nearest inner face to the centre line: the
// lane-edge lines at 4.8 m with 1.4 m to spare.
constexpr double kMinLane = 130;
constexpr double kMinBarrier = 6.5;

// Anything but exactly two numbers gives the default point, so xz[1] is never read from a short
// row.
Vector3 GroundPoint(const std::vector<float>& xz) {
  return xz.size() == 2 ? Vector3{xz[0], 0, xz[1]} : Vector3{0};
}

// A place on the ground as [x, z].
Vector3 ReadGroundPoint(const TomlReader& r, std::string_view key) {
  return GroundPoint(r.Floats(key, 2, 2, "2 numbers [x, z] in m"));
}

float ReadSide(const TomlReader& r) {
  const float side = r.Number("side", -1, 1, "+1 or -1: the side of the lane it stands on");
  // The range above still lets fractions through: 0.5 passes it, is reported here and then comes
  // back as +1. The result is therefore exactly -1 or +1 even for a bad value.
  if (side != 1 && side != -1) r.Fail("side", "+1 or -1 (the side of the lane it stands on)");
  return side < 0 ? -1.0f : 1.0f;
}

void ReadStands(const TomlReader& root, VenueSpec& v) {
  for (const TomlReader& r : root.List("stands", true)) {
    VenueStand s;
    s.style = r.Choice("style", {"wooden_bleachers", "aluminium_bleachers", "grandstand"});
    // Seats are read only for a grandstand; the bleacher styles keep the default red_seats.
    if (s.style == "grandstand") s.red_seats = r.Choice("seats", {"red", "blue"}) == "red";
    s.rows = r.Integer("rows", 1, 40, "rows of seats");
    s.fill = r.Number("fill", 0, 100, "percent of seats taken");
    s.at = ReadGroundPoint(r, "at");
    s.length = r.Number("length", 2, 400, "m along the lane");
    s.side = ReadSide(r);
    // The group's place and turn are read only when a group is named; otherwise they stay at zero.
    if (r.Has("group")) {
      s.group = r.Text("group");
      s.group_at = ReadGroundPoint(r, "group_at");
      s.turn = r.Number("turn", -360, 360, "degrees");
    }
    v.stands.push_back(std::move(s));
  }
}

void ReadTents(const TomlReader& root, VenueSpec& v) {
  for (const TomlReader& r : root.List("tents")) {
    VenueTents t;
    t.first = ReadGroundPoint(r, "first");
    t.step = r.Number("step", -100, 100, "m down the lane from one tent to the next");
    t.count = r.Integer("count", 1, 50, "tents");
    t.size = r.Number("size", 1, 20, "m square");
    t.yaw = r.Number("yaw", -360, 360, "degrees");
    // Looked up by hand because each entry must be one of three names. Both pointers may be null,
    // when there is no table or key, or when the value is not an array.
    const toml::node* canvases = r.table() ? r.table()->get("canvases") : nullptr;
    const toml::array* list = canvases ? canvases->as_array() : nullptr;
    if (list)
      for (const toml::node& c : *list) {
        const std::string_view name = c.value_or(std::string_view{});
        if (name == "white" || name == "red" || name == "blue") t.canvases.emplace_back(name);
      }
    // Entries that are not a known name were skipped above, so a shorter result betrays them:
    // "white", "green" keeps 1 of 2 and is reported. A missing or empty list is reported too.
    if (!list || list->empty() || t.canvases.size() != list->size())
      r.Problem("canvases", "an array of \"white\", \"red\" or \"blue\"", canvases);
    v.tents.push_back(std::move(t));
  }
}

void ReadLights(const TomlReader& root, VenueSpec& v) {
  for (const TomlReader& r : root.List("lights")) {
    VenueLights l;
    l.x = r.Floats("x", 1, 16, "1 to 16 numbers: x of each pole, m");
    l.z = r.Floats("z", 1, 32, "1 to 32 numbers: z of each row of poles, m");
    l.height = r.Number("height", 3, 60, "m");
    l.towers = r.Bool("towers", false);
    v.lights.push_back(std::move(l));
  }
}

void ReadDressing(const TomlReader& root, VenueSpec& v) {
  ReadStands(root, v);
  ReadTents(root, v);
  for (const TomlReader& r : root.List("ferris_wheels"))
    v.ferris_wheels.push_back({ReadGroundPoint(r, "at"), r.Number("radius", 3, 40, "m"),
                               r.Number("yaw", -360, 360, "degrees")});
  for (const TomlReader& r : root.List("swing_rides"))
    v.swing_rides.push_back(ReadGroundPoint(r, "at"));
  if (root.Has("announcer")) {
    const TomlReader r = root.Sub("announcer");
    v.announcer = std::pair{ReadGroundPoint(r, "at"), r.Number("facing", -360, 360, "degrees")};
  }
  ReadLights(root, v);
  for (const TomlReader& r : root.List("fences")) {
    VenueFence f;
    for (const std::vector<float>& xz : r.Rows("corners", 2, 2, "2 or more [x, z] corners in m"))
      f.corners.push_back(GroundPoint(xz));
    f.chain_link = r.Bool("chain_link", false);
    v.fences.push_back(std::move(f));
  }
  if (root.Has("scoreboard")) {
    const TomlReader r = root.Sub("scoreboard");
    v.scoreboard = VenueScoreboard{ReadGroundPoint(r, "at"), r.Number("width", 1, 40, "m"),
                                   r.Number("height_above", 0, 40, "m")};
  }
}

}  // namespace

// With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
// "Tracks/County_1" has its slash at 6 and gives "County_1". The view points into path and lasts
// only as long as that string is unchanged.
std::string_view VenueSpec::name() const {
  const std::string_view p = path;
  return p.substr(p.rfind('/') + 1);
}

std::optional<VenueSpec> ParseVenue(std::string_view text, const std::string& file,
                                    std::vector<std::string>& problems) {
  // The list may already hold other files' problems, so this venue is judged by whether the count
  // grows, not by whether the list is empty.
  const size_t before = problems.size();
  std::optional<toml::table> table = ParseToml(text, file, problems);
  if (!table) return std::nullopt;
  VenueSpec v;
  v.file = file;
  const TomlReader root(&*table, "", v.file, problems);
  v.path = root.Text("path");
  if (!v.path.empty() && !v.path.starts_with("Tracks/"))
    root.Fail("path", "a resource path under \"Tracks/\", such as \"Tracks/County_1\"");
  v.lane_length = root.Number("lane_length", kMinLane, kFar, "m of dirt past the start line");
  v.barrier_x = root.Number("barrier_x", kMinBarrier, 60, "m from the centre line");
  const std::vector<std::vector<float>> pits =
      root.Rows("pits", 2, 3, "3 pit spawn points [x, z] in m, beyond the barriers on one side");
  // The size is tested before pits[0] and the three slots of v.pits are used.
  if (pits.size() == 3) {
    for (size_t i = 0; i < 3; ++i) v.pits[i] = GroundPoint(pits[i]);
    // With barrier_x at 6.5 each pit needs |x| above 6.8, and the sign of the first pit's x sets
    // the side: 8, 9, 10 pass, while 8, 9, -10 fail.
    const bool beyond = std::all_of(pits.begin(), pits.end(), [&](const std::vector<float>& p) {
      return std::abs(p[0]) > v.barrier_x + 0.3f && (p[0] < 0) == (pits[0][0] < 0);
    });
    if (!beyond)
      root.Fail("pits", "3 pit spawn points beyond the barriers, all on one side of the lane");
  } else if (!pits.empty()) {
    root.Fail("pits", "3 pit spawn points [x, z] in m");
  }
  v.pit_yaw = root.Number("pit_yaw", -360, 360, "degrees");
  v.bleacher_view = root.Point("bleacher_view");
  if (root.Has("arena")) {
    const TomlReader r = root.Sub("arena");
    VenueArena a;
    // The shell has to clear what was read above: a barrier_x of 6.5 asks for a half_width of at
    // least 8.5, and a lane of 130 m for a front_z of at least 142.
    a.half_width = r.Number("half_width", v.barrier_x + 2, 200, "m");
    a.back_z = r.Number("back_z", -200, -12, "m, behind the start line");
    a.front_z = r.Number("front_z", v.lane_length + 12, kFar, "m, past the end of the dirt");
    a.height = r.Number("height", 8, 60, "m");
    v.arena = a;
  }
  ReadDressing(root, v);
  // Tested only after everything is read, so one load can report several mistakes in a file.
  if (problems.size() != before) return std::nullopt;
  return v;
}

std::vector<VenueSpec> LoadVenues(const std::filesystem::path& dir,
                                  std::vector<std::string>& problems) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // Given an error code, a folder that cannot be opened yields an empty range instead of throwing;
  // the loop is skipped and the error becomes a problem below.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.path().extension() == ".toml") files.push_back(entry.path());
  if (error) problems.push_back(dir.string() + ": cannot be read (" + error.message() + ")");
  // Directory order is unspecified. Sorting fixes the order of the venues and decides which of two
  // files with the same path is kept.
  std::sort(files.begin(), files.end());
  std::vector<VenueSpec> venues;
  for (const std::filesystem::path& file : files) {
    const std::optional<std::string> text = ReadTextFile(file, problems);
    if (!text) continue;
    std::optional<VenueSpec> venue = ParseVenue(*text, file.string(), problems);
    if (!venue) continue;
    const bool taken = std::any_of(venues.begin(), venues.end(),
                                   [&](const VenueSpec& v) { return v.path == venue->path; });
    // The first file by name wins: if a.toml and b.toml share a path, a.toml's venue stays and
    // b.toml is reported.
    if (taken) {
      problems.push_back(file.string() + ": path: expected a path no other venue has, found \"" +
                         venue->path + "\"");
      continue;
    }
    venues.push_back(std::move(*venue));
  }
  return venues;
}

const std::vector<VenueSpec>& GameVenues() {
  // Initialised on the first call only, so later changes to the files are not seen and references
  // to the list stay valid between calls. Venues with problems are logged and missing from it; the
  // list can be empty.
  static const std::vector<VenueSpec> venues = [] {
    std::vector<std::string> problems;
    std::vector<VenueSpec> read = LoadVenues(ContentDir() / "venues", problems);
    for (const std::string& problem : problems) Log::Error(problem);
    return read;
  }();
  return venues;
}

}  // namespace fp
