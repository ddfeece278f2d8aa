/*
 * Reads a vehicle's [model] table into a spec and builds the visible parts from that spec and a
 * rig of existing wheels, driver, chain and exhausts. ParseVehicleModel settles the style first,
 * fills in that style's defaults and lets the other keys override them, collecting problems as it
 * goes. BuildVehicleModel measures the rig once into a Build, which the Dress functions and one
 * body builder then share. The body builder has to run before the decals, which go where it laid
 * them. Afterwards TyreLook carries changing values into the vehicle's own tyre material.
 */
#include "content/vehicle_model.h"

#include "content/tyre_mesh.h"
#include "content/vehicle_materials.h"
#include "content/vehicle_model_parts.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "game/pull/wheelie.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

namespace fp {
namespace {

using model_kit::Assembly;
using model_kit::Shape;
using namespace model_parts;

struct StyleName {
  ModelStyle style;
  const char* name;
};
// Serves both directions, name to style when parsing and style to name in ModelStyleName, and
// supplies the list in the error message. A style without a row here cannot be chosen from a file.
constexpr StyleName kStyles[] = {
    {ModelStyle::pickup, "pickup"},       {ModelStyle::classic_pickup, "classic_pickup"},
    {ModelStyle::tbucket, "tbucket"},     {ModelStyle::semi, "semi"},
    {ModelStyle::cabover, "cabover"},     {ModelStyle::farm_tractor, "farm_tractor"},
    {ModelStyle::pro_stock, "pro_stock"}, {ModelStyle::super_stock, "super_stock"},
    {ModelStyle::modified, "modified"},   {ModelStyle::mini_modified, "mini_modified"},
    {ModelStyle::garden, "garden"},
};

struct EngineName {
  ModelEngine engine;
  const char* name;
};
constexpr EngineName kEngines[] = {{ModelEngine::diesel, "diesel"},
                                   {ModelEngine::v8, "v8"},
                                   {ModelEngine::allison, "allison"},
                                   {ModelEngine::turbine, "turbine"},
                                   {ModelEngine::radial, "radial"}};

// Must hold each key that ParseVehicleModel reads: a key left out here is reported as unknown even
// though its value is still taken.
constexpr std::string_view kKeys[] = {
    "display_name", "style",  "paint",    "trim",    "frame",  "rims",          "suit",
    "helmet",       "engine", "engines",  "blowers", "turbos", "front_weights", "wheelie_bars",
    "roll_cage",    "cab",    "crew_cab", "sleeper", "scoop",  "stripe",        "number"};

std::string StyleList() {
  std::string list;
  for (const StyleName& s : kStyles) list += (list.empty() ? "" : ", ") + std::string(s.name);
  return list;
}

// What each silhouette has unless its table says otherwise.
void ApplyStyleDefaults(VehicleModelSpec& m) {
  // The common base is one diesel with no extras, and a plain pickup keeps exactly that. These
  // lines overwrite whatever the spec held, so the function has to run before the file's own
  // values are read. Sleeper, scoop, stripe and number are not touched here.
  m.engines = 1;
  m.blowers = 0;
  m.turbos = 0;
  m.front_weights = 0;
  m.wheelie_bars = false;
  m.roll_cage = false;
  m.cab = false;
  m.engine = ModelEngine::diesel;
  switch (m.kind) {
    case ModelStyle::pickup:
      break;
    case ModelStyle::classic_pickup:
      m.engine = ModelEngine::v8;
      m.crew_cab = false;
      m.front_weights = 6;
      m.wheelie_bars = true;
      break;
    case ModelStyle::tbucket:
      m.engine = ModelEngine::v8;
      m.blowers = 1;
      m.front_weights = 6;
      m.wheelie_bars = true;
      m.roll_cage = true;
      break;
    case ModelStyle::semi:
    case ModelStyle::cabover:
      m.front_weights = 6;
      break;
    case ModelStyle::farm_tractor:
      m.turbos = 1;
      m.front_weights = 8;
      m.cab = true;
      break;
    case ModelStyle::pro_stock:
    case ModelStyle::super_stock:
      // A pro_stock starts with 3 turbos and a super_stock with 4; the rest of their defaults are
      // the same.
      m.turbos = m.kind == ModelStyle::pro_stock ? 3 : 4;
      m.front_weights = 10;
      m.wheelie_bars = true;
      m.roll_cage = true;
      break;
    case ModelStyle::modified:
    case ModelStyle::mini_modified:
      m.engine = ModelEngine::v8;
      // A modified starts with two V8s and a mini_modified with one, both with one blower. A file
      // that sets only engines = 3 on a modified therefore gets three blown V8s.
      m.engines = m.kind == ModelStyle::modified ? 2 : 1;
      m.blowers = 1;
      m.front_weights = 8;
      m.wheelie_bars = true;
      m.roll_cage = true;
      break;
    case ModelStyle::garden:
      m.turbos = 1;
      m.front_weights = 4;
      m.wheelie_bars = true;
      break;
  }
}

// Gives 0 to 15 for a hex digit of either case, and -1 for anything else so that the caller can
// reject the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes "#rrggbb" or three numbers from 0 to 1 and sets alpha to 1. Other lengths, bad digits and
// other node types give an empty result. "#ff8000" becomes 255, 128, 0 and so 1, 0.502, 0.
std::optional<Color> ReadColor(const toml::node& node) {
  if (const auto* text = node.as_string()) {
    const std::string& s = text->get();
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    float c[3];
    for (int i = 0; i < 3; ++i) {
      const int hi = HexDigit(s[1 + 2 * i]), lo = HexDigit(s[2 + 2 * i]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{c[0], c[1], c[2], 1};
  }
  if (const auto* array = node.as_array()) {
    if (array->size() != 3) return std::nullopt;
    float c[3];
    for (size_t i = 0; i < 3; ++i) {
      // Asking for a double also accepts whole numbers, so [1, 0, 0] works as well as [1.0, 0.0,
      // 0.0].
      const std::optional<double> v = (*array)[i].value<double>();
      if (!v || *v < 0 || *v > 1) return std::nullopt;
      c[i] = static_cast<float>(*v);
    }
    return Color{c[0], c[1], c[2], 1};
  }
  return std::nullopt;
}

// Typed access to the table. A missing key or a bad value leaves `out` as it was, so the style's
// default survives, and a bad value also adds a problem. It holds references only, so the table,
// the file name and the problem list must outlive it.
class ModelReader {
 public:
  ModelReader(const toml::table& table, const std::string& file, std::vector<std::string>& problems)
      : table_(table), file_(file), problems_(problems) {}

  void Problem(std::string_view key, const std::string& what) {
    problems_.push_back(file_ + ": model." + std::string(key) + ": " + what);
  }

  void Text(std::string_view key, std::string& out) {
    const toml::node* node = table_.get(key);
    if (!node) return;
    if (const auto* s = node->as_string())
      out = s->get();
    else
      Problem(key, "expected a text");
  }

  void Colour(std::string_view key, Color& out) {
    const toml::node* node = table_.get(key);
    if (!node) return;
    if (const std::optional<Color> c = ReadColor(*node))
      out = *c;
    else
      Problem(key, "expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1");
  }

  // Both bounds are inclusive. The range is checked on the 64-bit value before the cast, so a huge
  // number is refused instead of wrapping into range. A float such as 2.0 is refused too.
  void Count(std::string_view key, int& out, int low, int high) {
    const toml::node* node = table_.get(key);
    if (!node) return;
    const auto* n = node->as_integer();
    if (n && n->get() >= low && n->get() <= high) {
      out = static_cast<int>(n->get());
      return;
    }
    Problem(key,
            "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }

  void Flag(std::string_view key, bool& out) {
    const toml::node* node = table_.get(key);
    if (!node) return;
    if (const auto* b = node->as_boolean())
      out = b->get();
    else
      Problem(key, "expected true or false");
  }

 private:
  const toml::table& table_;
  const std::string& file_;
  std::vector<std::string>& problems_;
};

// -------------------------------------------------------------- measures ----

Vector3 InBody(const GameObject& car, const GameObject& part) {
  // The part's origin in the vehicle's own frame, however deep the part hangs in the hierarchy and
  // wherever the vehicle stands.
  return car.transform().InverseTransformPoint(part.transform().position());
}

// Reduces the rig to the few measures the builders share: the foremost front wheel, the rearmost
// other wheel, the ground, the driver and the hitch. It reads the current transforms, so the
// wheels must already be in place.
Layout Measure(const GameObject& car, const VehicleModelRig& rig) {
  Layout at;
  at.body_center = rig.body_center;
  at.body_size = rig.body_size;
  bool have_front = false, have_rear = false;
  for (const VehicleModelRig::WheelModel& w : rig.wheels) {
    if (!w.model) continue;
    const Vector3 p = InBody(car, *w.model);
    if (w.front) {
      // Only a wheel further back is skipped. The second wheel of the same axle overwrites the
      // first, which does no harm on a symmetric axle because the sideways distance is stored
      // without its sign.
      if (have_front && p.z < at.zf) continue;
      at.zf = p.z, at.yf = p.y, at.rf = w.radius, at.wf = w.width, at.xf = std::abs(p.x);
      have_front = true;
    } else {
      if (have_rear && p.z > at.zr) continue;
      at.zr = p.z, at.yr = p.y, at.rr = w.radius, at.wr = w.width, at.xr = std::abs(p.x);
      at.dual = w.dual;
      have_rear = true;
    }
  }
  // Without front wheels the axle is assumed 40% of the body's length ahead of its centre: a 4 m
  // body centred at z = 0 puts it at 1.6. The hub height equals the tyre radius, so this axle's
  // ground height comes out as 0.
  if (!have_front) {
    at.zf = rig.body_center.z + rig.body_size.z * 0.4f;
    at.yf = at.rf;
  }
  if (!have_rear) {
    at.zr = rig.body_center.z - rig.body_size.z * 0.35f;
    at.yr = at.rr;
  }
  // The lower of the two tyre bottoms. The fallback driver position below depends on it, so it is
  // worked out first.
  at.ground = std::min(at.yf - at.rf, at.yr - at.rr);
  at.driver = rig.driver ? InBody(car, *rig.driver) : Vector3(0, at.ground + 1.6f, at.zr + 0.2f);
  at.hitch = rig.chain ? InBody(car, *rig.chain) : Vector3(0, at.yr * 0.8f, at.rear() - 0.3f);
  return at;
}

Materials MakeMaterials(const VehicleModelSpec& spec) {
  Materials m;
  m.paint = model_kit::Paint(spec.paint);
  m.trim = model_kit::Paint(spec.trim);
  m.frame = model_kit::Paint(spec.frame, 0.45f, 0.2f);
  m.chrome = model_kit::Chrome();
  m.engine = model_kit::EngineMetal();
  m.weights = model_kit::WeightIron();
  m.rim = model_kit::Rim(spec.rims);
  m.suit = model_kit::Paint(spec.suit, 0.3f, 0);
  m.helmet = model_kit::Paint(spec.helmet, 0.85f, 0.1f);
  m.glow = model_kit::NeedleGlow();
  m.glass = model_kit::CabGlass();
  return m;
}

// ----------------------------------------------------------------- wheels ----

const TyreShape kLugged{};  // big chevron lugs
const TyreShape kRibbed{16, 0.025f, 0.07f, 10, 0.3f, 0.35f};
const TyreShape kTruckTread{20, 0.045f, 0.08f, 30, 0.22f, 0.42f};

// Picks the road tread. The classic pickup and the T-bucket are not in the list, so they get
// lugged tyres.
bool TruckLike(ModelStyle s) {
  return s == ModelStyle::pickup || s == ModelStyle::semi || s == ModelStyle::cabover;
}

// Adds one tyre and its rim to a hub, x metres off the hub's centre along the axle. Dividing by
// the shape's own width makes the tyre come out `width` wide whichever tread is used, and the rim
// is 5% narrower so that it stays inside the tyre.
void DressTyre(Build& b, Transform& hub, const TyreShape& shape, const MaterialRef& tyre,
               float radius, float width, float x) {
  const float d = 2 * radius;
  model_kit::Part(b.scene, "TyreMesh", Meshes::PullingTyre(shape), tyre, hub, {x, 0, 0},
                  {width / shape.width, d, d});
  model_kit::Part(b.scene, "RimMesh", Meshes::Rim(), b.m.rim, hub, {x, 0, 0},
                  {width * 0.95f, d, d});
}

void DressWheels(Build& b, const MaterialRef& tyre) {
  for (const VehicleModelRig::WheelModel& w : b.rig.wheels) {
    GameObject* hub = w.fake ? w.fake : w.model;
    if (!hub) continue;
    // A front wheel counts as small below 80% of the rear radius: with 0.9 m rears, anything under
    // 0.72 m. This test comes before the truck tread, so small fronts get ribs on trucks too.
    const bool small_front = w.front && w.radius < 0.8f * b.at.rr;
    const TyreShape& shape =
        small_front ? kRibbed : (TruckLike(b.spec.kind) ? kTruckTread : kLugged);
    if (w.dual) {
      // Two tyres side by side share the hub and the width the wheel rolls on.
      const float half = w.width * 0.5f;
      // For a 0.6 m wide pair each tyre is 0.282 m wide with its centre 0.15 m from the middle.
      // That leaves a gap of 18 mm between the two and keeps both within the 0.6 m.
      for (const float s : {-1.0f, 1.0f})
        DressTyre(b, hub->transform(), shape, tyre, w.radius, half * 0.94f, s * half * 0.5f);
    } else {
      DressTyre(b, hub->transform(), shape, tyre, w.radius, w.width, 0);
    }
    // Farm and stock tractors hang cast-iron weights in their rear rims: a stack of discs
    // standing a little proud of the rim on both faces.
    const bool weighted = b.spec.kind == ModelStyle::farm_tractor ||
                          b.spec.kind == ModelStyle::pro_stock ||
                          b.spec.kind == ModelStyle::super_stock;
    // Single rear wheels only. The discs span three quarters of the rim's diameter and are 2%
    // wider than the tyre: on a 0.6 m tyre they show 6 mm on each face. The 90 degree turn lays
    // the cylinder's up axis along the axle.
    if (weighted && !w.front && !w.dual) {
      const float d = 1.5f * w.rim_radius;
      model_kit::Part(b.scene, "WheelWeights", Meshes::Cylinder(), b.m.weights, hub->transform(),
                      {0, 0, 0}, {d, w.width * 1.02f, d}, {0, 0, 90});
    }
  }
}

// ------------------------------------------------------ driver and cockpit ----

void DressDriver(Build& b) {
  if (!b.rig.driver) return;
  Transform& t = b.rig.driver->transform();
  // Built on first use and then shared by every vehicle, so nothing measured from one vehicle may
  // go into it. The helmet is a mesh of its own because it has its own material.
  static const MeshRef suit = Shape("DriverSuit", [](Assembly& a) {
    a.Rounded({0, 0, 0}, {0.46f, 0.58f, 0.3f});
    for (const float s : {-1.0f, 1.0f}) {
      a.Rod({s * 0.25f, 0.2f, 0}, {s * 0.22f, -0.05f, 0.3f}, 0.12f);
      a.Rod({s * 0.22f, -0.05f, 0.3f}, {s * 0.16f, 0.05f, 0.45f}, 0.1f);
      a.Rod({s * 0.12f, -0.3f, 0.05f}, {s * 0.12f, -0.32f, 0.45f}, 0.15f);
    }
    a.Rod({0, 0.29f, 0}, {0, 0.36f, 0}, 0.14f, model_kit::kMid);
  });
  static const MeshRef helmet = Shape("DriverHelmet", [](Assembly& a) {
    a.Ball({0, 0, 0}, {0.3f, 0.31f, 0.33f});
    a.Rounded({0, 0.01f, 0.13f}, {0.23f, 0.1f, 0.08f}, model_kit::kGlass);
  });
  model_kit::Part(b.scene, "DriverSuit", suit, b.m.suit, t);
  model_kit::Part(b.scene, "Helmet", helmet, b.m.helmet, t, {0, 0.48f, 0.02f});
}

// The steering wheel and the two dials before the driver; the needles turn
// about the dial face's normal (their own up axis).
void DressCockpit(Build& b) {
  // Placed from the measured driver position and not from the driver object, so a rig without a
  // driver still gets a cockpit.
  const Vector3 d = b.at.driver;
  static const MeshRef wheel = Shape("SteeringWheel", [](Assembly& a) {
    a.Add(Meshes::Tube(), {0, 0, 0}, {0.36f, 0.035f, 0.36f});
    a.Box({0, 0, 0}, {0.34f, 0.02f, 0.04f});
    a.Rod({0, 0, 0}, {0, -0.45f, 0}, 0.05f);
  });
  Put(b, "SteeringWheel", wheel, b.m.frame, d + Vector3(0, 0.08f, 0.36f), {1, 1, 1}, {-55, 0, 0});
  static const MeshRef pod = Shape("GaugePod", [](Assembly& a) {
    a.Rounded({0, 0, 0}, {0.42f, 0.2f, 0.06f});
    for (const float x : {-0.1f, 0.1f})
      a.Add(Meshes::Cylinder(), {x, 0, -0.032f}, {0.16f, 0.01f, 0.16f}, {90, 0, 0},
            {0.9f, 0.9f, 0.86f, 1});
  });
  const Vector3 pod_at = d + Vector3(0, -0.06f, 0.56f);
  GameObject* gauges = Put(b, "Gauges", pod, b.m.frame, pod_at, {1, 1, 1}, {35, 0, 0});
  // The dial face: its up axis points out of the dials towards the driver.
  GameObject* face = b.scene.CreateGameObject("GaugeFace", &gauges->transform());
  face->transform().SetLocalPosition({0, 0, -0.04f});
  // Forward becomes the pod's up and up becomes the pod's -z, towards the driver. Needles lie
  // along their own z axis, so at zero rotation they point to the top of the dial.
  face->transform().SetLocalRotation(LookRotation({0, 1, 0}, {0, 0, -1}));
  // The box runs from z = -0.005 to 0.065, so the pivot sits near its tail and a turn sweeps the
  // tip around the dial.
  static const MeshRef needle = Shape("Needle", [](Assembly& a) {
    a.Box({0, 0.004f, 0.03f}, {0.012f, 0.006f, 0.07f});
  });
  const char* names[] = {"RpmNeedle", "MphNeedle"};
  // Each needle mesh hangs from an empty pivot at its dial's centre, rpm at x = -0.1 and mph at
  // 0.1. These offsets must match the dials in the pod mesh above.
  for (int i = 0; i < 2; ++i) {
    GameObject* pivot = b.scene.CreateGameObject(names[i], &face->transform());
    pivot->transform().SetLocalPosition({i == 0 ? -0.1f : 0.1f, 0, 0});
    model_kit::Part(b.scene, "NeedleMesh", needle, b.m.glow, pivot->transform());
  }
}

void DressChain(Build& b) {
  if (!b.rig.chain) return;
  // Until the pull aims it at the sled, the chain trails from the hitch to the ground.
  Transform& t = b.rig.chain->transform();
  // Only a chain still at the rotation (1, 0, 0, 0) is laid down, so one that was already aimed
  // keeps its direction.
  if (t.localRotation() == Quaternion(1, 0, 0, 0)) {
    // The height above ground over 2.5 m is the sine of the slope: a hitch 0.5 m up gives 0.2,
    // about 11.5 degrees. The clamp keeps asin in its domain for a higher hitch, and the 180 turns
    // the links, built along +z, to the rear.
    const float drop = std::clamp((t.localPosition().y - b.at.ground) / 2.5f, 0.0f, 1.0f);
    t.SetLocalEulerAngles({std::asin(drop) * 57.2957795f, 180, 0});
  }
  static const MeshRef chain = Shape("Chain", [](Assembly& a) {
    constexpr int kLinks = 18;
    // Links are 0.17 m long but only 0.14 m apart, so neighbours overlap by 0.03 m. Every second
    // one is rolled by 90 degrees to look threaded. The end piece sits at 0.07 + 0.14 * 18 = 2.59
    // m.
    for (int i = 0; i < kLinks; ++i) {
      const float z = 0.07f + 0.14f * static_cast<float>(i);
      a.Add(Meshes::Tube(), {0, 0, z}, {0.09f, 0.025f, 0.17f}, {0, 0, i % 2 ? 90.0f : 0.0f},
            model_kit::kMid);
    }
    a.Box({0, -0.05f, 0.07f + 0.14f * kLinks}, {0.05f, 0.16f, 0.05f}, model_kit::kDark);
  });
  model_kit::Part(b.scene, "ChainLinks", chain, b.m.engine, b.rig.chain->transform());
}

void DressHitch(Build& b) {
  const Vector3 h = b.at.hitch;
  // The drawbar reaches forward from the hitch to the rear axle: an axle at z = -1.5 and a hitch
  // at -2.3 give 0.8 m. The 0.4 m minimum keeps a usable bar when the hitch is close to the axle
  // or ahead of it.
  const float len = std::max(0.4f, b.at.zr - h.z);
  // Unlike the fixed shapes this mesh depends on the vehicle, so it is not static, which would
  // freeze the first vehicle's length, and its name carries the measures.
  const MeshRef hitch = Shape("Hitch" + model_kit::Key({len, h.y - b.at.yr}), [&](Assembly& a) {
    a.Box({0, 0, len * 0.5f}, {0.16f, 0.1f, len});
    a.Box({0, 0, 0.02f}, {0.3f, 0.18f, 0.06f});
    a.Add(Meshes::Tube(), {0, 0, -0.04f}, {0.14f, 0.06f, 0.14f}, {0, 0, 0});
  });
  Put(b, "Hitch", hitch, b.m.frame, h);
}

// ----------------------------------------------------------------- livery ----

// The race number and the class badge where the body builder laid them: one mesh, one draw,
// shared by every vehicle of the same body, number and class.
void DressDecals(Build& b) {
  // The spots come from the body builder, so this has to run after it; a body that laid none gets
  // no decals.
  if (b.decals.empty()) return;
  const int number = decals::VehicleNumber(b.spec.number, b.rig.id);
  const int badge = decals::BadgeCell(b.rig.vehicle_class);
  std::string key = "Decals" + std::to_string(number) + "/" + std::to_string(badge) + "/";
  for (const decals::Spot& s : b.decals)
    key += model_kit::Key({s.center.x, s.center.y, s.center.z, s.right.z, s.up.z, s.height}) +
           (s.badge ? "b" : "n");
  static std::map<std::string, MeshRef, std::less<>> meshes;
  // The lookup creates an empty entry for a new key, and the reference lets the next line fill it
  // in place. The map lives as long as the program, so finished meshes stay in it.
  MeshRef& mesh = meshes[key];
  if (!mesh) mesh = decals::BuildMesh(b.decals, decals::NumberCell(number), badge);
  Put(b, "Decals", mesh, decals::Material())->GetComponent<MeshRenderer>()->castShadows = false;
}

// ----------------------------------------------------------------- stacks ----

std::vector<Vector3> ExhaustPoints(const GameObject& car, const VehicleModelRig& rig) {
  // Null entries are dropped, so the result can be shorter than the rig's list and its indices
  // need not match.
  std::vector<Vector3> points;
  for (const GameObject* e : rig.exhausts)
    if (e) points.push_back(InBody(car, *e));
  return points;
}

}  // namespace

// Gives an empty text, never null, for a style without a row in the table.
const char* ModelStyleName(ModelStyle style) {
  for (const StyleName& s : kStyles)
    if (s.style == style) return s.name;
  return "";
}

// Always returns a spec, even after errors, with defaults where values were missing or bad.
// Success therefore shows only in `problems`, which is appended to and not cleared.
VehicleModelSpec ParseVehicleModel(const toml::table* model, const std::string& file,
                                   std::vector<std::string>& problems) {
  VehicleModelSpec spec;
  if (!model) {
    problems.push_back(file + ": model: expected a [model] table");
    return spec;
  }
  ModelReader read(*model, file, problems);
  for (const auto& [key, value] : *model) {
    (void)value;
    if (std::find(std::begin(kKeys), std::end(kKeys), key.str()) == std::end(kKeys))
      read.Problem(key.str(), "unknown key");
  }
  read.Text("style", spec.style);
  bool known_style = false;
  for (const StyleName& s : kStyles)
    if (spec.style == s.name) spec.kind = s.style, known_style = true;
  const toml::node* style = model->get("style");
  // A style that is not a string was already reported by Text, so this avoids a second message for
  // it. An unknown name does not stop the parse, so one pass reports the remaining problems as
  // well.
  if (!known_style && (!style || style->is_string()))
    read.Problem("style", "expected one of " + StyleList());
  // Has to stay between the style and the other keys: any earlier and the kind is not settled, any
  // later and it would wipe out the file's values.
  ApplyStyleDefaults(spec);

  read.Text("display_name", spec.display_name);
  read.Colour("paint", spec.paint);
  read.Colour("trim", spec.trim);
  read.Colour("frame", spec.frame);
  read.Colour("rims", spec.rims);
  read.Colour("suit", spec.suit);
  read.Colour("helmet", spec.helmet);
  if (const toml::node* engine = model->get("engine")) {
    bool known = false;
    if (const auto* s = engine->as_string())
      for (const EngineName& e : kEngines)
        if (s->get() == e.name) spec.engine = e.engine, known = true;
    // An unknown name and a value that is not a string end in the same message, and the style's
    // own engine stays.
    if (!known) read.Problem("engine", "expected one of diesel, v8, allison, turbine, radial");
  }
  // Zero is allowed where a part can be absent, so blowers = 0 or front_weights = 0 removes what
  // the style brings. There is always at least one engine.
  read.Count("engines", spec.engines, 1, 4);
  read.Count("blowers", spec.blowers, 0, 2);
  read.Count("turbos", spec.turbos, 0, 4);
  read.Count("front_weights", spec.front_weights, 0, 16);
  read.Flag("wheelie_bars", spec.wheelie_bars);
  read.Flag("roll_cage", spec.roll_cage);
  read.Flag("cab", spec.cab);
  read.Flag("crew_cab", spec.crew_cab);
  read.Flag("sleeper", spec.sleeper);
  read.Flag("scoop", spec.scoop);
  read.Flag("stripe", spec.stripe);
  read.Count("number", spec.number, 1, 99);
  return spec;
}

namespace model_parts {

// Hangs a part from the shared body object, so positions are in the vehicle's own frame, the one
// Measure uses.
GameObject* Put(Build& b, const char* name, const MeshRef& mesh, const MaterialRef& material,
                Vector3 position, Vector3 scale, Vector3 euler) {
  return model_kit::Part(b.scene, name, mesh, material, b.body, position, scale, euler);
}

}  // namespace model_parts

void BuildVehicleModel(Scene& scene, GameObject& car, const VehicleModelSpec& spec,
                       const VehicleModelRig& rig) {
  // The body's parts hang from one object placed exactly on the vehicle, under
  // the frame when there is one, so they keep the vehicle's own measures.
  GameObject* body = scene.CreateGameObject("Body", &car.transform());
  if (rig.frame) body->transform().SetParent(&rig.frame->transform(), true);

  // Measured once, before anything is dressed, so all builders work from the same numbers. The
  // last member, the list of decal spots, starts empty.
  Build b{scene,
          body->transform(),
          spec,
          rig,
          Measure(car, rig),
          MakeMaterials(spec),
          ExhaustPoints(car, rig),
          {}};

  // Each vehicle has a tyre material of its own: its Wheelie changes the look
  // with the tyres' spin, and a parked vehicle's tyres must not follow.
  MaterialRef tyre = MakeTyreMaterial();
  DressWheels(b, tyre);
  DressDriver(b);
  DressCockpit(b);
  DressChain(b);
  DressHitch(b);

  // Exactly one builder runs per vehicle. Styles that share a builder are told apart inside it
  // only by what the spec holds.
  switch (spec.kind) {
    case ModelStyle::pickup:
    case ModelStyle::classic_pickup:
      PickupBody(b);
      break;
    case ModelStyle::tbucket:
      TBucketBody(b);
      break;
    case ModelStyle::semi:
    case ModelStyle::cabover:
      SemiBody(b);
      break;
    case ModelStyle::farm_tractor:
    case ModelStyle::pro_stock:
    case ModelStyle::super_stock:
      TractorBody(b);
      break;
    case ModelStyle::modified:
    case ModelStyle::mini_modified:
      ModifiedBody(b);
      break;
    case ModelStyle::garden:
      GardenBody(b);
      break;
  }

  DressDecals(b);

  GameObject* look = scene.CreateGameObject("TyreLook", &car.transform());
  // Seeded with the material's own numbers, 0.6 for the bump and 0.15 for the lights, so TyreLook
  // changes nothing until someone sets other values. Both components must sit on the same object,
  // because TyreLook looks for the values there.
  auto* values = look->AddComponent<MaterialValues>();
  values->SetFloat("_Lights", tyre->GetFloat("_Lights"));
  values->SetFloat("_BumpPower", tyre->GetFloat("_BumpPower"));
  look->AddComponent<TyreLook>()->material = tyre;
}

// Copies the two values from the MaterialValues beside it into the tyre material, and does nothing
// while either is missing.
void TyreLook::LateUpdate() {
  if (!material) return;
  const auto* values = GetComponent<MaterialValues>();
  if (!values) return;
  for (const char* name : {"_Lights", "_BumpPower"}) {
    const float v = values->GetFloat(name);
    // Writes only on a difference. The fallback of -1 makes a value the material lacks count as
    // different, so it gets set.
    if (material->GetFloat(name, -1) != v) material->SetFloat(name, v);
  }
}

}  // namespace fp
