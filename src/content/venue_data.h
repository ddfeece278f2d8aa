#pragma once

#include "engine/core/math.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// One venue as its data file (data/venues/<venue>.toml) describes it: the figures the lane,
// barriers, ground and pits are built from, and where each piece of dressing stands. The
// pieces themselves (a stand of so many rows, a tent, a light pole) are built by code in
// track_layouts.cpp from these few numbers. Distances in m, angles in degrees about y.

// A stand along the lane; its rows rise away from the lane on `side` (+1 or -1 in x).
struct VenueStand {
  std::string style;      // "wooden_bleachers", "aluminium_bleachers" or "grandstand"
  bool red_seats = true;  // a grandstand's seats: red, else blue
  int rows = 6;
  float fill = 70;  // percent of seats taken at full quality
  Vector3 at{0};    // the middle of its front edge
  float length = 20;
  float side = 1;
  // An end stand stands in a group object of this name at `group_at`, turned by `turn`.
  std::string group;
  Vector3 group_at{0};
  float turn = 0;
};

// A row of vendor tents, `count` of them `step` apart down the lane from `first`.
struct VenueTents {
  Vector3 first{0};
  float step = 10;
  int count = 1;
  float size = 5;
  float yaw = 0;
  std::vector<std::string> canvases;  // "white", "red", "blue", taken in turn
};

// Light poles (or tall towers) at every pair of `x` and `z`, z the outer loop.
struct VenueLights {
  std::vector<float> x, z;
  float height = 13;
  bool towers = false;
};

struct VenueFence {
  std::vector<Vector3> corners;
  bool chain_link = false;
};

struct VenueFerrisWheel {
  Vector3 at{0};
  float radius = 13;
  float yaw = 0;
};

struct VenueScoreboard {
  Vector3 at{0};
  float width = 7;
  float height_above = 3;  // of the board's foot above the ground
};

// The indoor arena's shell: its inner faces.
struct VenueArena {
  float half_width = 30;
  float back_z = -40;
  float front_z = 152;
  float height = 18;
};

struct VenueSpec {
  std::string file;                  // where it was read from, for messages
  std::string path;                  // the layout's resource path, "Tracks/County_1"
  float lane_length = 130;           // m of dirt beyond the start line
  float barrier_x = 6.5f;            // m from the centre line; barriers are 0.6 m thick, 1 m high
  std::array<Vector3, 3> pits;       // pit spawn points on the ground
  float pit_yaw = 90;                // parked vehicles face the lane
  Vector3 bleacher_view{18, 6, 30};  // the bleacher camera, high in the main stand
  std::optional<VenueArena> arena;   // indoors when set

  std::vector<VenueStand> stands;
  std::vector<VenueTents> tents;
  std::vector<VenueFerrisWheel> ferris_wheels;
  std::vector<Vector3> swing_rides;
  std::optional<std::pair<Vector3, float>> announcer;  // where, and its facing
  std::vector<VenueLights> lights;
  std::vector<VenueFence> fences;
  std::optional<VenueScoreboard> scoreboard;

  bool indoor() const { return arena.has_value(); }
  // The last element of the path: the layout root's name.
  std::string_view name() const;
};

// The venue in `text`, or nothing; every problem is added to `problems` naming `file` and the
// key ("data/venues/county.toml: stands[1].rows: expected ...").
std::optional<VenueSpec> ParseVenue(std::string_view text, const std::string& file,
                                    std::vector<std::string>& problems);

// Every *.toml in `dir`, by file name; a venue with problems is left out, its problems added.
std::vector<VenueSpec> LoadVenues(const std::filesystem::path& dir,
                                  std::vector<std::string>& problems);

// The game's venues, read from the content folder's venues/ the first time they are asked
// for; problems are logged as errors.
const std::vector<VenueSpec>& GameVenues();

}  // namespace fp
