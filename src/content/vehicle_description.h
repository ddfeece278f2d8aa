#pragma once

#include "content/vehicle_model.h"
#include "engine/core/math.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// A pulling vehicle as its data file describes it: every tuning value with its
// unit, read and checked before anything is built. Positions are in the body's
// frame (x right, y up, z forward), metres.

// Magic Formula coefficient sets of one kind of tyre: `b` longitudinal (11),
// `a` lateral (15), `c` aligning (18).
struct TyreCoefficients {
  std::array<float, 11> b{};
  std::array<float, 15> a{};
  std::array<float, 18> c{};
};

// The tyre kinds every description may name without defining them.
const std::map<std::string, TyreCoefficients, std::less<>>& BuiltInTyreKinds();

struct WheelDescription {
  float radius = 0;      // unloaded tyre radius, m
  float rim_radius = 0;  // m
  float width = 0;       // tread width, m (both tyres of a dual pair)
  float mass = 0;        // kg
  std::string tyre;      // tyre kind: built in or defined in the file's [tyres]
  bool dual = false;     // twin tyres on one hub
};

// One axle: where it sits, its wheels and the settings its wheels get.
struct AxleDescription {
  std::string name;                // "front", "rear", or another axle ("tandem")
  float z = 0;                     // m along the body
  float track = 0;                 // m between the left and right tyre centres
  float hub_height = 0;            // m, the suspension's mounting point above the body origin
  bool left = true, right = true;  // which wheels it has
  bool powered = false;            // driven with the XWD layout
  float suspension_travel = 0;     // m
  float suspension_rate = 0;       // N/m
  float bump_rate = 0;             // N s/m
  float rebound_rate = 0;          // N s/m
  float fast_bump_factor = 0.3f;
  float fast_rebound_factor = 0.3f;
  float anti_roll_bar_rate = 0;     // N per m of compression difference
  float brake_torque = 0;           // N m per wheel
  float handbrake_torque = 0;       // N m per wheel
  float tire_pressure = 0;          // kPa
  float optimal_tire_pressure = 0;  // kPa
  float max_steering_angle = 0;     // deg
  WheelDescription wheel;
};

struct SurfaceDescription {
  std::string material;  // engine surface material, by name ("LaneDirt", "Concrete" ...)
  float grip = 1;
  float rolling_friction = 0.018f;
  float static_friction = 1;
  bool skid_smoke = true;
  bool skid_mark = true;
  bool dirty = false;
  SurfaceType type = SurfaceType::track;
};

struct EngineDescription {
  float max_power = 0;           // CV
  float max_power_rpm = 0;       // rpm
  float max_torque = 0;          // N m
  float max_torque_rpm = 0;      // rpm
  float min_rpm = 0;             // idle, rpm
  float max_rpm = 0;             // rpm
  float engine_inertia = 0;      // kg m^2
  float drivetrain_inertia = 0;  // kg m^2
  float friction_factor = 0.25f;
  bool rev_limiter = false;
  float governor_band = 0.08f;  // share of max_rpm over which the governor takes the fuel away
  bool can_stall = false;
  float heat_multiplier = 1;
  std::string fuel;  // "diesel", "alcohol" or "turbine"
  bool is_diesel_truck = false;
  bool is_alchohol_tractor = false;
};

struct BoostDescription {
  bool has_turbo = false;
  bool has_supercharger = false;
  float max_psi = 0;                  // psi
  float turbo_power_percentage = 0;   // %
  float turbo_torque_percentage = 0;  // %
};

struct GearboxDescription {
  std::vector<float> ratios;  // reverse (negative), one neutral (0), forward
  int start_gear = -1;        // gear index at start; -1 is neutral
  float final_drive = 0;
  Transmissions transmission = Transmissions::RWD;
  bool automatic = false;
  bool auto_clutch = false;  // clutch = "automatic"
  bool shifter = false;
  float differential_lock = 80;
  float shift_time = 0.5f;  // s
};

struct ControllerDescription {
  bool auto_clutch = false;
  bool is_truck = false;
  float max_lateral_force = 0;
  float steering_multiplier = 500;
  float needle_max_angle = 270;  // deg
  // The driver input's traction control; pulling vehicles run without, as a cut
  // throttle would read as a lifted foot and the tyres are meant to spin.
  bool traction_control = false;
};

struct WheelieDescription {
  bool do_wheelie = false;
  bool do_truck_bounce = false;
  bool is_mini = false;
  bool is_semi = false;
  float truck_bounce_amt = 0;
  float max_angle = 10;             // deg
  float max_twist_angle = 0.05f;    // deg
  float bounce_lift = 0.05f;        // m
  float tire_deflation_amount = 0;  // m
};

struct EffectsDescription {
  std::string sound;  // engine sound kind, see vehicle_sounds.h
  std::string
      exhaust;  // exhaust kind: "diesel", "diesel_truck", "v8", "allison", "turbine", "radial"
  std::vector<Vector3> exhausts;    // smoke emitter points, m
  Vector3 engine{0, 1, 1};          // m
  Vector3 driver{0, 1.8f, -0.5f};   // m
  Vector3 driver_eye{0, 2, -0.5f};  // m
  Vector3 chain{0, 0.7f, -2};       // hitch, m
};

struct VehicleDescription {
  std::string file;  // where it was read from, for messages
  std::string id;
  std::string name;        // display name
  std::string class_name;  // one of the twelve classes
  float mass = 0;          // kg, all the suspension carries
  Vector3 center_of_mass{0};
  // Spin damping about the body's up axis (yaw), 1/s, and its principal inertia (kg m^2;
  // empty: from the collider). A pull pushes from the driven axle against a load at the
  // centre of mass, which turns a rear-driven vehicle away from straight; the damping and
  // a large yaw inertia keep that slow enough for the driver to hold. Pitch and roll are
  // the suspension's.
  float angular_drag = 0.05f;
  std::optional<Vector3> inertia;
  Vector3 collider_center{0, 1, 0};
  Vector3 collider_size{1.5f, 1, 4};
  std::vector<AxleDescription> axles;                          // front, rear, then the others
  std::map<std::string, TyreCoefficients, std::less<>> tyres;  // the file's own kinds
  std::array<SurfaceDescription, 4> surfaces;
  EngineDescription engine;
  BoostDescription boost;
  GearboxDescription gearbox;
  ControllerDescription controller;
  WheelieDescription wheelie;
  EffectsDescription effects;
  VehicleModelSpec model;

  const AxleDescription* Axle(std::string_view axle_name) const;
  // The coefficients of a tyre kind: the file's own first, then the built-in ones.
  const TyreCoefficients* Tyre(std::string_view kind) const;
};

// Reads and checks a description. Each problem is appended to `problems` as
// "<file>: <key>: expected ..."; the result is empty when there was any.
// `expected_id` (when not empty) is the id the file must carry.
std::optional<VehicleDescription> ParseVehicleDescription(std::string_view text,
                                                          const std::string& file,
                                                          std::vector<std::string>& problems,
                                                          std::string_view expected_id = {});
std::optional<VehicleDescription> LoadVehicleDescription(const std::filesystem::path& path,
                                                         std::vector<std::string>& problems,
                                                         std::string_view expected_id = {});

// data/vehicles/<folder><id>.toml under the content folder.
std::filesystem::path VehicleDescriptionPath(std::string_view folder, std::string_view id);

}  // namespace fp
