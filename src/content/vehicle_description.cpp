/*
 * Turns a vehicle's TOML text into a checked VehicleDescription, or into a list of problems and no
 * description. LoadVehicleDescription reads the file and passes its text to
 * ParseVehicleDescription, which runs one reader per section and then CrossCheck, which compares
 * sections with each other and with the catalogue. The readers share one problem list and carry on
 * after a bad value, so a single run can report several mistakes. The description is returned only
 * if that list has not grown. Tyre names resolve through VehicleDescription::Tyre, which looks at
 * the file's own sets before the built-in ones.
 */
#include "content/vehicle_description.h"

#include "content/toml_reader.h"
#include "content/vehicle_sounds.h"
#include "engine/platform/paths.h"
#include "game/common/vehicle_catalogue.h"
#include "game/vehicle/wheel.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace fp {
namespace {

template <typename List>
bool Contains(const List& list, std::string_view id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

using Reader = TomlReader;

constexpr double kInf = 1e30;

// The starting point for the built-in kinds and for a file's own sets; each caller gets a copy it
// can change.
TyreCoefficients Defaults() {
  TyreCoefficients t;
  t.b = kDefaultTireB;
  t.a = kDefaultTireA;
  t.c = kDefaultTireC;
  return t;
}

// A set whose longitudinal peak grows in proportion to the load up to the curves'
// 20 kN cap (b1 = 0): the default set peaks near 12 kN and falls beyond, so it
// cannot carry a heavy truck or a tractor's loaded rear. `mu` is the peak force
// per unit of load on dirt at grip 1; `shape` is b0, lower keeps more force once
// the tyre spins.
TyreCoefficients LoadCarrying(float mu, float shape) {
  // b[2] carries the factor 1000 because loads are in kN and forces in N: with mu 1.3 a load of 10
  // kN peaks at 1000 * 1.3 * 10 = 13000 N.
  TyreCoefficients t = Defaults();
  // Curvature at most 1 up to the curves' 20 kN (E = 0.05 Fz - 0.024), and no
  // horizontal shift: the formula here has none.
  t.b[7] = 0.05f;
  // The curvature stays below 1 at the cap: 0.05 * 20 - 0.024 = 0.976.
  t.b[9] = 0;
  t.b[10] = 0;
  t.b[0] = shape;
  t.b[1] = 0;
  t.b[2] = 1000 * mu;
  // Soft and weak sideways: the pull pushes the vehicle across the lane itself,
  // and a stiff sideways tyre on a yawed vehicle turns part of its force against the pull.
  t.a[1] = 0;
  t.a[2] = 100;
  t.a[3] = 300;
  return t;
}

void ReadBody(const Reader& root, VehicleDescription& d) {
  Reader body = root.Sub("body");
  d.mass = body.Number("mass", 1, 100000, "kg, above 0");
  d.center_of_mass = body.Point("center_of_mass");
  d.angular_drag = body.Number("angular_drag", 0, 100, "1/s", 0.05f);
  // Optional: the field is set only when the file gives the key, and each moment must then be
  // positive.
  if (body.Has("inertia")) {
    d.inertia = body.Point("inertia");
    if (d.inertia->x <= 0 || d.inertia->y <= 0 || d.inertia->z <= 0)
      body.Fail("inertia", "three moments of inertia above 0 kg m^2");
  }
  d.collider_center = body.Point("collider_center");
  d.collider_size = body.Point("collider_size");
  // The check on the table keeps a missing section from also being reported as a bad size.
  if (body.table() && (d.collider_size.x <= 0 || d.collider_size.y <= 0 || d.collider_size.z <= 0))
    body.Fail("collider_size", "three sizes above 0 m");
}

WheelDescription ReadWheel(const Reader& r) {
  WheelDescription w;
  w.radius = r.Number("radius", 0.1, 2, "m");
  w.rim_radius = r.Number("rim_radius", 0.05, 2, "m, below the radius");
  w.width = r.Number("width", 0.05, 2, "m");
  w.mass = r.Number("mass", 1, 2000, "kg");
  w.tyre = r.Text("tyre");
  w.dual = r.Bool("dual", false);
  // Each radius can be within its own range and the pair still be impossible: a rim of 0.6 m in a
  // wheel of 0.5 m passes both and is caught here.
  if (r.table() && w.rim_radius >= w.radius) r.Fail("rim_radius", "a rim radius below the radius");
  return w;
}

// Reads one axle of any name. The trailing value in some calls is what an absent key gets, so an
// axle has both wheels, is unpowered and does not steer unless the file says otherwise.
AxleDescription ReadAxle(const Reader& r, std::string name) {
  AxleDescription a;
  a.name = std::move(name);
  a.z = r.Number("z", -15, 15, "m along the body");
  a.track = r.Number("track", 0.3, 4, "m between the tyre centres");
  a.hub_height = r.Number("hub_height", 0.1, 3, "m");
  a.left = r.Bool("left", true);
  a.right = r.Bool("right", true);
  a.powered = r.Bool("powered", false);
  a.suspension_travel = r.Number("suspension_travel", 0.01, 1, "m");
  a.suspension_rate = r.Number("suspension_rate", 1000, 2e6, "N/m");
  a.bump_rate = r.Number("bump_rate", 0, 2e5, "N s/m");
  a.rebound_rate = r.Number("rebound_rate", 0, 2e5, "N s/m");
  a.fast_bump_factor = r.Number("fast_bump_factor", 0, 1, "", 0.3f);
  a.fast_rebound_factor = r.Number("fast_rebound_factor", 0, 1, "", 0.3f);
  a.anti_roll_bar_rate = r.Number("anti_roll_bar_rate", 0, 1e6, "N/m");
  a.brake_torque = r.Number("brake_torque", 0, 1e5, "N m per wheel");
  a.handbrake_torque = r.Number("handbrake_torque", 0, 1e5, "N m per wheel", 0.0f);
  a.tire_pressure = r.Number("tire_pressure", 10, 1500, "kPa");
  a.optimal_tire_pressure = r.Number("optimal_tire_pressure", 10, 1500, "kPa");
  a.max_steering_angle = r.Number("max_steering_angle", 0, 60, "deg", 0.0f);
  a.wheel = ReadWheel(r.Sub("wheel"));
  return a;
}

void ReadAxles(const Reader& root, VehicleDescription& d) {
  Reader axles = root.Sub("axles");
  if (!axles.table()) return;
  for (const char* corner : {"front", "rear"})
    if (!axles.Has(corner)) axles.Fail(corner, "a table for the " + std::string(corner) + " axle");
  // Front and rear come first in d.axles whatever the file's order. Extra axles follow in the
  // table's own order, which toml++ sorts by key, so it is by name and not by place in the file.
  std::vector<std::string> order{"front", "rear"};
  for (const auto& [key, node] : *axles.table())
    if (key.str() != "front" && key.str() != "rear") order.emplace_back(key.str());
  for (const std::string& name : order) {
    // A missing corner has already been reported above, so it is only skipped here.
    if (!axles.Has(name)) continue;
    Reader r = axles.Sub(name);
    if (!r.table()) continue;
    d.axles.push_back(ReadAxle(r, name));
    const AxleDescription& a = d.axles.back();
    // Only the two corner axles need both wheels; an extra axle may have one. With both switched
    // off the message names the left wheel first.
    if ((name == "front" || name == "rear") && (!a.left || !a.right))
      r.Fail(a.left ? "right" : "left", "a " + std::string(a.left ? "right" : "left") +
                                            " wheel on the " + name +
                                            " axle (every corner needs one)");
  }
}

// The section is optional. Each set starts from the default coefficients or from the built-in kind
// named by based_on, and then has whole arrays replaced. based_on looks only among the built-in
// kinds, so one set in the file cannot build on another.
void ReadTyres(const Reader& root, VehicleDescription& d) {
  if (!root.Has("tyres")) return;
  Reader tyres = root.Sub("tyres");
  if (!tyres.table()) return;
  for (const auto& [key, node] : *tyres.table()) {
    Reader t = tyres.Sub(key.str());
    if (!t.table()) continue;
    TyreCoefficients set = Defaults();
    const std::string base = t.Text("based_on", std::string{});
    if (!base.empty()) {
      auto it = BuiltInTyreKinds().find(base);
      if (it == BuiltInTyreKinds().end())
        t.Fail("based_on", "a built-in tyre kind, found \"" + base + "\"");
      else
        set = it->second;
    }
    // Replaces an array only when the file gives exactly as many numbers as the target holds;
    // otherwise the base set's values stay, and there is no way to override a single coefficient.
    auto copy = [&](std::string_view k, auto& target) {
      if (!t.Has(k)) return;
      const std::vector<float> v = t.Floats(k, target.size(), target.size(),
                                            Num(static_cast<double>(target.size())) + " numbers");
      if (v.size() == target.size()) std::copy(v.begin(), v.end(), target.begin());
    };
    copy("b", set.b);
    copy("a", set.a);
    copy("c", set.c);
    // A set whose peak force is not positive at a working load would leave the tyre without grip.
    if (LongitudinalTireForce(set.b, 5, 10, 1) <= 0 || LongitudinalTireForce(set.b, 15, 10, 1) <= 0)
      t.Fail("b", "coefficients that give a forward force at loads of 5 to 15 kN");
    // A set may carry a built-in kind's name; Tyre then finds this one first, for this vehicle
    // only.
    d.tyres.emplace(key.str(), set);
  }
}

// Every word not listed becomes track, so a new surface type needs a branch here as well as an
// entry in the list ReadSurfaces passes to Choice.
SurfaceType ParseSurfaceType(std::string_view s) {
  if (s == "grass") return SurfaceType::grass;
  if (s == "sand") return SurfaceType::sand;
  if (s == "offroad") return SurfaceType::offroad;
  if (s == "oil") return SurfaceType::oil;
  return SurfaceType::track;
}

// Surface materials a description may name. The lane's dirt is the track's own
// material; the others stand for the ground around it.
constexpr std::string_view kSurfaceMaterials[] = {"LaneDirt", "Concrete", "Grass", "Dirt", "Sand"};

void ReadSurfaces(const Reader& root, VehicleDescription& d) {
  const toml::node* node = root.table() ? root.table()->get("surfaces") : nullptr;
  const toml::array* list = node ? node->as_array() : nullptr;
  // All four tables must be there, because entries are addressed by position. The test for an
  // array of tables also ensures that as_table() below yields a table for each entry.
  if (!list || list->size() != 4 || !list->is_array_of_tables()) {
    root.Problem("surfaces", "an array of 4 surface tables ([[surfaces]])", node);
    return;
  }
  for (size_t i = 0; i < 4; ++i) {
    Reader r = root.At(list->get(i)->as_table(), "surfaces[" + std::to_string(i) + "]");
    SurfaceDescription& s = d.surfaces[i];
    s.material = r.Text("material");
    // An empty name is passed over here and in the check of entry 3 below, so that it does not
    // draw a second message.
    if (!s.material.empty() && !Contains(kSurfaceMaterials, s.material)) {
      std::string known;
      for (std::string_view m : kSurfaceMaterials) known += " \"" + std::string(m) + "\"";
      r.Fail("material", "one of" + known + ", found \"" + s.material + "\"");
    }
    s.grip = r.Number("grip", 0, 3, "");
    s.rolling_friction = r.Number("rolling_friction", 0, 1, "", 0.018f);
    s.static_friction = r.Number("static_friction", 0, 3, "", 1.0f);
    s.skid_smoke = r.Bool("skid_smoke", true);
    s.skid_mark = r.Bool("skid_mark", true);
    s.dirty = r.Bool("dirty", false);
    s.type = ParseSurfaceType(
        r.Choice("type", {"track", "grass", "sand", "offroad", "oil"}, std::string("track")));
  }
  // The wheels take the first entry that matches and the pull tunes the grip of
  // entry 3, so the lane's dirt belongs there and nowhere before it.
  if (d.surfaces[3].material != "LaneDirt" && !d.surfaces[3].material.empty())
    root.Fail("surfaces[3].material", "\"LaneDirt\" (the pull tunes this entry's grip), found \"" +
                                          d.surfaces[3].material + "\"");
  // If entry 1 were also "LaneDirt", the wheels would match it first and the grip tuned in entry 3
  // would never reach them.
  for (size_t i = 0; i < 3; ++i)
    if (d.surfaces[i].material == "LaneDirt")
      root.Fail("surfaces[" + std::to_string(i) + "].material",
                "a material other than \"LaneDirt\" (the lane's dirt is entry 3's alone)");
}

// Beyond the single ranges, the speeds must satisfy min_rpm < max_torque_rpm < max_power_rpm <=
// max_rpm. For instance 800, 2600, 3800 and 4500 pass, and peak power may fall exactly on max_rpm,
// but equal torque and power speeds are refused. The fuel and the two vehicle flags are compared
// with the catalogue later, in CrossCheck.
void ReadEngine(const Reader& root, VehicleDescription& d) {
  Reader r = root.Sub("engine");
  EngineDescription& e = d.engine;
  e.max_power = r.Number("max_power", 1, 20000, "CV");
  e.max_power_rpm = r.Number("max_power_rpm", 100, 30000, "rpm");
  e.max_torque = r.Number("max_torque", 1, 50000, "N m");
  e.max_torque_rpm = r.Number("max_torque_rpm", 100, 30000, "rpm");
  e.min_rpm = r.Number("min_rpm", 100, 10000, "rpm");
  e.max_rpm = r.Number("max_rpm", 200, 40000, "rpm");
  e.engine_inertia = r.Number("engine_inertia", 0.01, 50, "kg m^2");
  e.drivetrain_inertia = r.Number("drivetrain_inertia", 0.001, 20, "kg m^2");
  e.friction_factor = r.Number("friction_factor", 0, 2, "", 0.25f);
  e.rev_limiter = r.Bool("rev_limiter");
  e.governor_band = r.Number("governor_band", 0.005, 0.3, "share of max_rpm", 0.08f);
  e.can_stall = r.Bool("can_stall", false);
  e.heat_multiplier = r.Number("heat_multiplier", 0, 10, "", 1.0f);
  e.fuel = r.Choice("fuel", {"diesel", "alcohol", "turbine"});
  e.is_diesel_truck = r.Bool("is_diesel_truck");
  e.is_alchohol_tractor = r.Bool("is_alchohol_tractor");
  if (!r.table()) return;
  if (e.min_rpm >= e.max_rpm) r.Fail("min_rpm", "an idle speed below max_rpm");
  if (e.max_torque_rpm >= e.max_power_rpm)
    r.Fail("max_torque_rpm", "a peak-torque speed below max_power_rpm");
  if (e.max_power_rpm > e.max_rpm) r.Fail("max_power_rpm", "a peak-power speed up to max_rpm");
  if (e.max_torque_rpm <= e.min_rpm) r.Fail("max_torque_rpm", "a peak-torque speed above min_rpm");
}

void ReadBoost(const Reader& root, VehicleDescription& d) {
  Reader r = root.Sub("boost");
  BoostDescription& b = d.boost;
  b.has_turbo = r.Bool("has_turbo");
  b.has_supercharger = r.Bool("has_supercharger");
  b.max_psi = r.Number("max_psi", 0, 300, "psi");
  b.turbo_power_percentage = r.Number("turbo_power_percentage", 0, 95, "%");
  b.turbo_torque_percentage = r.Number("turbo_torque_percentage", 0, 95, "%");
  // Zero boost is valid only for an engine with neither a turbo nor a supercharger.
  if (r.table() && (b.has_turbo || b.has_supercharger) && b.max_psi <= 0)
    r.Fail("max_psi", "a boost above 0 psi for an engine with a turbo or supercharger");
}

// Like ParseSurfaceType, this falls back silently, here to RWD; the list given to Choice in
// ReadGearbox must stay in step with these branches.
Transmissions ParseTransmission(std::string_view s) {
  if (s == "FWD") return Transmissions::FWD;
  if (s == "AWD") return Transmissions::AWD;
  if (s == "XWD") return Transmissions::XWD;
  return Transmissions::RWD;
}

// The ratios are one list from reverse through neutral to top gear, and a gear is an index into
// it. In {-4, 0, 3.5, 2.1, 1} neutral is index 1 and first gear index 2. Reverse gears are
// optional, a forward gear is not.
void ReadGearbox(const Reader& root, VehicleDescription& d) {
  Reader r = root.Sub("gearbox");
  GearboxDescription& g = d.gearbox;
  g.ratios = r.Floats("ratios", 2, 20, "2 to 20 gear ratios");
  g.final_drive = r.Number("final_drive", 0.1, 100, "");
  g.transmission = ParseTransmission(r.Choice("transmission", {"RWD", "FWD", "AWD", "XWD"}));
  g.automatic = r.Bool("automatic");
  g.auto_clutch = r.Choice("clutch", {"manual", "automatic"}) == "automatic";
  g.shifter = r.Bool("shifter", false);
  g.differential_lock = r.Number("differential_lock", 0, 10000, "N m per rad/s", 80.0f);
  g.shift_time = r.Number("shift_time", 0.05, 5, "s", 0.5f);
  if (!r.table() || g.ratios.empty()) return;
  const auto zeros = std::count(g.ratios.begin(), g.ratios.end(), 0.0f);
  // Without exactly one zero there is no single neutral to split the list at, so the order check
  // and the start gear are skipped.
  if (zeros != 1) {
    r.Fail("ratios", "exactly one neutral gear (ratio 0), found " + std::to_string(zeros));
    return;
  }
  const size_t neutral =
      static_cast<size_t>(std::find(g.ratios.begin(), g.ratios.end(), 0.0f) - g.ratios.begin());
  // Neutral must not be the last entry, or there would be no forward gear.
  bool ordered = neutral + 1 < g.ratios.size();
  for (size_t i = 0; i < neutral; ++i) ordered = ordered && g.ratios[i] < 0;
  // First gear is exempt from the falling test because the entry before it is neutral's 0. Later
  // gears must be strictly lower, so {-4, 0, 2, 2} is refused.
  for (size_t i = neutral + 1; i < g.ratios.size(); ++i)
    ordered = ordered && g.ratios[i] > 0 && (i == neutral + 1 || g.ratios[i] < g.ratios[i - 1]);
  if (!ordered)
    r.Fail("ratios",
           "reverse ratios (negative), then neutral (0), then at least one forward ratio, "
           "falling from first gear up");
  // Neutral is the start gear unless the file names another index.
  g.start_gear = static_cast<int>(neutral);
  if (r.Has("start_gear")) {
    const float start = r.Number("start_gear", 0, static_cast<double>(g.ratios.size() - 1),
                                 "a gear index of ratios");
    // The cast drops the fraction, and comparing back finds it: 1.5 becomes 1, which differs from
    // 1.5 and is reported.
    g.start_gear = static_cast<int>(start);
    if (static_cast<float>(g.start_gear) != start) r.Fail("start_gear", "a whole gear index");
  }
}

// Two of these values repeat facts held elsewhere: CrossCheck wants auto_clutch to agree with the
// gearbox's clutch and is_truck with the catalogue folder.
void ReadController(const Reader& root, VehicleDescription& d) {
  Reader r = root.Sub("controller");
  ControllerDescription& c = d.controller;
  c.auto_clutch = r.Bool("auto_clutch");
  c.is_truck = r.Bool("is_truck");
  c.max_lateral_force = r.Number("max_lateral_force", 0, 10, "");
  c.steering_multiplier = r.Number("steering_multiplier", 0, 1e5, "");
  c.needle_max_angle = r.Number("needle_max_angle", 0, 360, "deg", 270.0f);
  c.traction_control = r.Bool("traction_control", false);
}

// The switches and the amounts are read independently: max_angle has no fallback and must be at
// least 0.1 degrees even when do_wheelie is false.
void ReadWheelie(const Reader& root, VehicleDescription& d) {
  Reader r = root.Sub("wheelie");
  WheelieDescription& w = d.wheelie;
  w.do_wheelie = r.Bool("do_wheelie");
  w.do_truck_bounce = r.Bool("do_truck_bounce");
  w.is_mini = r.Bool("is_mini", false);
  w.is_semi = r.Bool("is_semi", false);
  w.truck_bounce_amt = r.Number("truck_bounce_amt", 0, 10, "", 0.0f);
  w.max_angle = r.Number("max_angle", 0.1, 45, "deg");
  w.max_twist_angle = r.Number("max_twist_angle", 0, 10, "deg", 0.05f);
  w.bounce_lift = r.Number("bounce_lift", 0, 1, "m", 0.05f);
  w.tire_deflation_amount = r.Number("tire_deflation_amount", 0, 0.5, "m");
}

void ReadEffects(const Reader& root, VehicleDescription& d) {
  Reader r = root.Sub("effects");
  EffectsDescription& e = d.effects;
  e.sound = r.Text("sound");
  // The kinds come from the sound module's own list, both for the test and for the message, so a
  // new kind there is accepted here without a change.
  if (!e.sound.empty() && !ParseEngineSoundKind(e.sound)) {
    std::string known;
    for (EngineSoundKind k : kAllEngineSoundKinds)
      known += " \"" + std::string(EngineSoundKindName(k)) + "\"";
    r.Fail("sound", "one of" + known + ", found \"" + e.sound + "\"");
  }
  e.exhaust = r.Choice("exhaust", {"diesel", "diesel_truck", "v8", "allison", "turbine", "radial"});
  if (r.table()) {
    const toml::node* node = r.table()->get("exhausts");
    const toml::array* list = node ? node->as_array() : nullptr;
    if (!list || list->empty() || list->size() > 8) {
      r.Problem("exhausts", "an array of 1 to 8 points [x, y, z] in m", node);
    } else {
      for (size_t i = 0; i < list->size(); ++i) {
        const toml::array* p = list->get(i)->as_array();
        std::vector<float> v;
        // Collects only finite numbers, whole ones included, so a wrong length, a string or an
        // infinity all leave v without exactly three values and meet the same message below.
        if (p && p->size() == 3)
          for (const toml::node& n : *p)
            if (auto x = n.value<double>(); x && std::isfinite(*x))
              v.push_back(static_cast<float>(*x));
        if (v.size() != 3)
          r.Problem("exhausts[" + std::to_string(i) + "]", "3 numbers [x, y, z] in m",
                    list->get(i));
        else
          e.exhausts.push_back({v[0], v[1], v[2]});
      }
    }
  }
  e.engine = r.Point("engine");
  e.driver = r.Point("driver");
  // Depends on the driver's point, so it must be read after it. A driver at (0, 1.5, -1) gives a
  // default eye at (0, 1.95, -0.9).
  e.driver_eye = r.Point("driver_eye", e.driver + Vector3{0, 0.45f, 0.1f});
  e.chain = r.Point("chain");
}

// What ties the parts together and to the garage: the id, class, forced induction and fuel as
// the catalogue has them (the garage shows its upgrade rows by those), tyres that exist.
void CrossCheck(const Reader& root, VehicleDescription& d, std::string_view expected_id) {
  // The catalogue is the reference for everything below, so its entry is looked up first. An empty
  // expected_id skips the comparison with the file's name.
  const CatalogueVehicle* entry = VehicleCatalogue::Current().Find(d.id);
  if (!expected_id.empty() && d.id != expected_id)
    root.Fail("id",
              "\"" + std::string(expected_id) + "\" (the file's name), found \"" + d.id + "\"");
  // With no usable entry there is nothing to compare with, and the function stops here. The tyre
  // and layout checks at the end are skipped too, so their problems appear only once the id is
  // right.
  if (!entry || entry->folder.empty()) {
    if (!d.id.empty())
      root.Fail("id", "a vehicle of the catalogue with a model folder, found \"" + d.id + "\"");
    return;
  }
  // A file without a class takes the catalogue's; one that states it must match exactly.
  if (d.class_name.empty())
    d.class_name = entry->class_name;
  else if (d.class_name != entry->class_name)
    root.Fail("class",
              "\"" + std::string(entry->class_name) + "\", found \"" + d.class_name + "\"");
  const bool truck = entry->folder.starts_with("Trucks/");
  const std::string& fuel = entry->fuel;
  // `wanted` is the value the message tells the author to write, with the reason in brackets.
  auto expect = [&](std::string_view key, bool actual, bool wanted, std::string_view why) {
    if (actual != wanted)
      root.Fail(key, std::string(wanted ? "true" : "false") + " (" + std::string(why) + ")");
  };
  expect("boost.has_turbo", d.boost.has_turbo, entry->has_turbo, "the garage's turbo list");
  expect("boost.has_supercharger", d.boost.has_supercharger, entry->has_supercharger,
         "the garage's supercharger list");
  if (!d.engine.fuel.empty() && d.engine.fuel != fuel)
    root.Fail("engine.fuel",
              "\"" + fuel + "\" (the garage's fuel lists), found \"" + d.engine.fuel + "\"");
  // The flag must be true for a diesel truck and false for any other vehicle. With the next check,
  // a diesel tractor, an alcohol-burning truck and a turbine vehicle must each have both flags
  // false.
  expect("engine.is_diesel_truck", d.engine.is_diesel_truck, truck && fuel == "diesel",
         "true exactly for a diesel truck");
  expect("engine.is_alchohol_tractor", d.engine.is_alchohol_tractor, !truck && fuel == "alcohol",
         "true exactly for an alcohol-burning tractor");
  expect("controller.is_truck", d.controller.is_truck, truck, "the vehicle's folder");
  if (d.controller.auto_clutch != d.gearbox.auto_clutch)
    root.Fail("controller.auto_clutch", std::string(d.gearbox.auto_clutch ? "true" : "false") +
                                            " (the same as gearbox.clutch)");

  // Runs after both the tyres and the axles are read, since a wheel may name a set from the file
  // or a built-in kind. The message lists both groups.
  for (const AxleDescription& a : d.axles)
    if (!a.wheel.tyre.empty() && !d.Tyre(a.wheel.tyre)) {
      std::string known;
      for (const auto& [name, set] : BuiltInTyreKinds()) known += " \"" + name + "\"";
      for (const auto& [name, set] : d.tyres) known += " \"" + name + "\"";
      root.Fail("axles." + a.name + ".wheel.tyre",
                "one of" + known + ", found \"" + a.wheel.tyre + "\"");
    }
  // XWD is the one layout for which the axles' powered flags are checked; with none set it would
  // have no axle to drive.
  if (d.gearbox.transmission == Transmissions::XWD &&
      std::none_of(d.axles.begin(), d.axles.end(),
                   [](const AxleDescription& a) { return a.powered; }))
    root.Fail("axles", "at least one axle with powered = true for the XWD layout");
}

}  // namespace

// Built on first use and unchanged afterwards, so pointers into it stay valid for the rest of the
// run. The transparent comparison allows lookup by string_view without making a string.
const std::map<std::string, TyreCoefficients, std::less<>>& BuiltInTyreKinds() {
  static const std::map<std::string, TyreCoefficients, std::less<>> kinds = [] {
    std::map<std::string, TyreCoefficients, std::less<>> k;
    // Road and light competition tyres keep the standard set: it peaks near 12 kN a wheel.
    k.emplace("street_front", Defaults());
    k.emplace("street_rear", Defaults());
    k.emplace("competition_front", Defaults());
    // Steering fronts of the heavy vehicles carry little drive but must not lose
    // grip as their load grows.
    k.emplace("truck_front", LoadCarrying(1.0f, 1.5f));
    // A lower peak than the truck's front: 9 kN against 10 kN at a load of 10 kN.
    k.emplace("tractor_front", LoadCarrying(0.9f, 1.5f));
    k.emplace("garden_front", LoadCarrying(0.9f, 1.5f));
    // Lugged pulling tyres: force in proportion to the load and most of it kept
    // while they spin and dig.
    k.emplace("competition_rear", LoadCarrying(1.2f, 1.25f));
    // The rears of trucks and tractors peak at 13 kN under a 10 kN load, the competition rear at
    // 12 kN.
    k.emplace("truck_rear", LoadCarrying(1.3f, 1.25f));
    k.emplace("tractor_rear", LoadCarrying(1.3f, 1.25f));
    return k;
  }();
  return kinds;
}

// Returns the first axle with that name, or null. The pointer looks into the axles vector, so it
// lasts only while that vector is neither changed nor destroyed.
const AxleDescription* VehicleDescription::Axle(std::string_view axle_name) const {
  for (const AxleDescription& a : axles)
    if (a.name == axle_name) return &a;
  return nullptr;
}

// The file's own set wins over a built-in one of the same name. A pointer to the file's set lives
// only as long as this description, one to a built-in set for the whole run.
const TyreCoefficients* VehicleDescription::Tyre(std::string_view kind) const {
  if (auto it = tyres.find(kind); it != tyres.end()) return &it->second;
  if (auto it = BuiltInTyreKinds().find(kind); it != BuiltInTyreKinds().end()) return &it->second;
  return nullptr;
}

std::optional<VehicleDescription> ParseVehicleDescription(std::string_view text,
                                                          const std::string& file,
                                                          std::vector<std::string>& problems,
                                                          std::string_view expected_id) {
  // The caller's list may already hold problems from other files, so success is judged by growth
  // and not by emptiness.
  const size_t before = problems.size();
  std::optional<toml::table> parsed = ParseToml(text, file, problems);
  // Text that is not valid TOML stops here; only a parsed table can be checked section by section.
  if (!parsed) return std::nullopt;
  const toml::table& table = *parsed;
  VehicleDescription d;
  d.file = file;
  Reader root(&table, "", d.file, problems);
  d.id = root.Text("id");
  d.name = root.Text("name");
  // The class is the one the order file lists the vehicle under; a file may still say it.
  d.class_name = root.Text("class", std::string{});
  ReadBody(root, d);
  ReadTyres(root, d);
  ReadAxles(root, d);
  ReadSurfaces(root, d);
  ReadEngine(root, d);
  ReadBoost(root, d);
  ReadGearbox(root, d);
  ReadController(root, d);
  ReadWheelie(root, d);
  ReadEffects(root, d);
  const toml::node* model = table.get("model");
  // A model of the wrong type is reported and then passed on as null, the same as an absent one.
  if (model && !model->is_table()) root.Problem("model", "a table", model);
  d.model = ParseVehicleModel(model ? model->as_table() : nullptr, d.file, problems);
  // Must come last, because it compares values that the readers above have filled in, such as the
  // controller's clutch with the gearbox's.
  CrossCheck(root, d, expected_id);
  if (problems.size() != before) return std::nullopt;
  return d;
}

std::optional<VehicleDescription> LoadVehicleDescription(const std::filesystem::path& path,
                                                         std::vector<std::string>& problems,
                                                         std::string_view expected_id) {
  // Binary mode hands the parser the file's bytes as they are, with no line-end translation on
  // Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back(path.string() + ": file: expected a readable vehicle description");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseVehicleDescription(text.str(), path.string(), problems, expected_id);
}

// Folder and id are joined as plain text, so the folder must bring its own closing slash:
// "Trucks/" and "abc" give vehicles/Trucks/abc.toml under the content directory.
std::filesystem::path VehicleDescriptionPath(std::string_view folder, std::string_view id) {
  return ContentDir() / "vehicles" / (std::string(folder) + std::string(id) + ".toml");
}

}  // namespace fp
