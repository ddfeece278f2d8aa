// The bodies of the silhouettes: pickups, T-buckets, semis, tractors,
// modifieds and garden tractors, each sized from the vehicle's wheels.
#include "content/vehicle_model_parts.h"
#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fp::model_parts {
namespace {

using model_kit::Assembly;
using model_kit::kDark;
using model_kit::Key;
using model_kit::kGlass;
using model_kit::Shape;

constexpr float kDeg = 57.2957795f;
constexpr Color kLamp{1, 1, 0.92f, 1};
constexpr Color kTailLamp{0.85f, 0.06f, 0.05f, 1};
constexpr Color kMarker{1.0f, 0.55f, 0.08f, 1};

// A thin dark pane along the line from (z0, y0) to (z1, y1), across `width`.
void Pane(Assembly& a, float x, float width, float z0, float y0, float z1, float y1,
          float out = 0.012f, Color tint = kGlass) {
  const float dz = z1 - z0, dy = y1 - y0;
  const float len = std::sqrt(dz * dz + dy * dy);
  const float pitch = std::atan2(dz, dy) * kDeg;
  const Vector3 n = Vector3(0, -dz, dy) / len;  // away from the outline's inside, roughly
  Vector3 c(x, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f);
  c += n * (dz > 0 ? -out : out);
  a.Box(c, {width, len * 0.86f, 0.015f}, tint, {pitch, 0, 0});
}

// A cab's glasshouse between its belt line and its roof: a painted frame (roof, pillars, door
// posts) and see-through panes, so the driver shows from every side. Panes and pillars reach
// down into the body below the belt, where the body hides them.
struct Glasshouse {
  float half = 1;              // half the width at the glass, m
  float back = -1, front = 0;  // z of the rear wall and of the windscreen's foot
  float belt = 1, roof = 2;    // y of the window sills and of the roof
  float rake = 0.2f;           // how far back the windscreen's top stands from its foot
  float glass_back = -1;       // z where the side glass ends at the back (a solid quarter behind)
  std::vector<float> posts;    // z of the door posts between the ends
  bool rear_window = true;     // false: a solid back wall (a sleeper stands behind it)
};

void GlasshouseFrame(Assembly& a, const Glasshouse& g) {
  const float top = g.front - g.rake;
  a.Box({0, g.roof - 0.04f, (g.back + top) * 0.5f}, {2 * g.half + 0.02f, 0.08f, top - g.back});
  for (const float s : {-1.0f, 1.0f}) {
    const float x = s * (g.half - 0.03f);
    a.Rod({x, g.belt - 0.1f, g.front}, {x, g.roof - 0.04f, top}, 0.09f);
    for (const float z : g.posts)
      a.Box({x, (g.belt + g.roof) * 0.5f, z}, {0.08f, g.roof - g.belt, 0.1f});
    // The quarter behind the side glass, solid to the rear wall.
    const float quarter = std::max(0.08f, g.glass_back - g.back);
    a.Box({x, (g.belt + g.roof) * 0.5f - 0.05f, g.back + quarter * 0.5f},
          {0.06f, g.roof - g.belt + 0.1f, quarter});
  }
  // Inside: a dark floor over the body's top and a dashboard under the windscreen.
  a.Box({0, g.belt + 0.005f, (g.back + g.front) * 0.5f},
        {2 * g.half - 0.1f, 0.01f, g.front - g.back}, kDark);
  a.Box({0, g.belt + 0.06f, g.front - 0.15f}, {2 * g.half - 0.12f, 0.12f, 0.25f}, kDark);
  if (g.rear_window) {
    a.Box({0, g.belt + 0.05f, g.back + 0.03f}, {2 * g.half, 0.2f, 0.06f});
  } else {
    a.Box({0, (g.belt + g.roof) * 0.5f, g.back + 0.03f}, {2 * g.half, g.roof - g.belt, 0.06f});
  }
}

void GlasshouseGlass(Assembly& a, const Glasshouse& g) {
  const Color clear{1, 1, 1, 1};
  const float top = g.front - g.rake;
  Pane(a, 0, 2 * g.half - 0.1f, g.front, g.belt - 0.05f, top, g.roof - 0.02f, 0.0f, clear);
  const float back = std::max(g.back, g.glass_back);
  for (const float s : {-1.0f, 1.0f})
    a.Prism({{back, g.belt - 0.05f},
             {back, g.roof - 0.06f},
             {top, g.roof - 0.06f},
             {g.front, g.belt - 0.05f}},
            0.012f, s * (g.half - 0.02f), clear);
  if (g.rear_window)
    a.Box({0, (g.belt + g.roof) * 0.5f + 0.05f, g.back + 0.035f},
          {2 * g.half - 0.12f, g.roof - g.belt - 0.2f, 0.012f}, clear);
}

// Puts the glasshouse on the body: its frame in the body's paint, its panes in cab glass.
void PutGlasshouse(Build& b, const std::string& key, const Glasshouse& g) {
  std::string measures = Key(
      {g.half, g.back, g.front, g.belt, g.roof, g.rake, g.glass_back, g.rear_window ? 1.0f : 0.0f});
  for (const float z : g.posts) measures += Key({z});
  const MeshRef frame =
      Shape(key + "Frame" + measures, [&](Assembly& a) { GlasshouseFrame(a, g); });
  Put(b, "CabFrame", frame, b.m.paint);
  const MeshRef glass =
      Shape(key + "Glass" + measures, [&](Assembly& a) { GlasshouseGlass(a, g); });
  Put(b, "CabGlass", glass, b.m.glass)->GetComponent<MeshRenderer>()->castShadows = false;
}

// Fender flares over every wheel of the layout's two axles.
void Flares(Assembly& a, const Layout& at, float grow, Color tint, float a0 = 0, float a1 = 180) {
  // The arches start 0.03 outside the tyre and end at `grow`, so `grow` must be greater than 0.03
  // to leave any thickness. A value of 0.1 gives a flare 0.07 thick.
  for (const float s : {-1.0f, 1.0f}) {
    a.Arch({s * at.xf, at.yf, at.zf}, at.rf + 0.03f, at.rf + grow, at.wf + 0.1f, a0, a1, tint);
    a.Arch({s * at.xr, at.yr, at.zr}, at.rr + 0.03f, at.rr + grow, at.wr + 0.1f, a0, a1, tint);
  }
}

// The chassis shared by the silhouettes: two rails from z0 (rear) to z1 (front) at height y and x
// either side of the centre, with both axles hung from them. z1 must be greater than z0, as the
// difference is the rail's length.
void Rails(Build& b, float z0, float z1, float y, float x) {
  const Layout& at = b.at;
  // The name carries each number the lambda reads. A new input used inside must be added to the
  // key as well, otherwise two vehicles of different proportions would share one mesh name. The
  // same holds for the other keyed shapes below.
  const MeshRef rails = Shape(
      "Rails" + Key({z0, z1, y, x, at.zf, at.yf, at.xf, at.zr, at.yr, at.xr}), [&](Assembly& a) {
        for (const float s : {-1.0f, 1.0f})
          a.Box({s * x, y, (z0 + z1) * 0.5f}, {0.12f, 0.2f, z1 - z0});
        // The axles stop 0.1 short of the wheel centres on both sides, so their ends stay hidden
        // inside the wheels.
        a.Rod({-at.xf + 0.1f, at.yf, at.zf}, {at.xf - 0.1f, at.yf, at.zf}, 0.12f);
        a.Rod({-at.xr + 0.1f, at.yr, at.zr}, {at.xr - 0.1f, at.yr, at.zr}, 0.16f);
        a.Ball({0, at.yr, at.zr}, {0.4f, 0.4f, 0.35f});
        for (const float s : {-1.0f, 1.0f}) {
          // These uprights join the rails to the axles whatever their heights. On a tractor with
          // axles at 0.5 in front and 0.9 behind, the rails lie at 0.6, so the front struts drop
          // 0.1 and the rear ones climb 0.3.
          a.Rod({s * x, y, at.zf}, {s * x, at.yf, at.zf}, 0.1f);
          a.Rod({s * x, y, at.zr}, {s * x, at.yr, at.zr}, 0.12f);
        }
      });
  Put(b, "Chassis", rails, b.m.frame);
}

// Returns at once when the description asks for no stripe, so the bodies call it without checking.
// half_width is the flank it lies on; the strip's inner face stands 0.006 off it, which keeps the
// two surfaces from coinciding.
void Stripe(Build& b, float half_width, float z0, float z1, float y) {
  if (!b.spec.stripe) return;
  const MeshRef stripe = Shape("Stripe" + Key({half_width, z0, z1, y}), [&](Assembly& a) {
    for (const float s : {-1.0f, 1.0f})
      a.Box({s * (half_width + 0.012f), y, (z0 + z1) * 0.5f}, {0.012f, 0.1f, z1 - z0});
  });
  Put(b, "Stripe", stripe, b.m.trim);
}

}  // namespace

// ---------------------------------------------------------------- pickups ----

void PickupBody(Build& b) {
  const Layout& at = b.at;
  const bool classic = b.spec.kind == ModelStyle::classic_pickup;
  const float half = std::max(at.xf, at.xr) + (at.dual ? -0.05f : 0.05f);
  const float width = 2 * half;
  const float sill = std::max(at.yf, at.yr) + 0.02f;
  const float belt = sill + (classic ? 0.62f : 0.72f);
  // The cab is built round the driver: the windshield starts half a metre ahead of him.
  const float roof = std::max(belt + (classic ? 0.62f : 0.68f), at.driver.y + 0.6f);
  const float front = at.zf + at.rf + (classic ? 0.35f : 0.5f);
  const float back = at.zr - at.rr - (at.dual ? 0.5f : 0.4f);
  const float cab_len = b.spec.crew_cab ? 1.95f : 1.3f;
  const float cab_front = std::min(at.driver.z + (classic ? 0.6f : 0.5f), at.zf - at.rf - 0.1f);
  const float cab_back = cab_front - cab_len;
  const float slope = classic ? 0.4f : 0.65f;
  const float hood_rise = classic ? 0.02f : 0.1f;

  const MeshRef shell = Shape(
      std::string(classic ? "ClassicPickup" : "Pickup") + (b.spec.crew_cab ? "Crew" : "") +
          Key({half, sill, belt, roof, front, back, cab_back, at.zf, at.zr, at.rf, at.rr, at.xf,
               at.xr, at.wf, at.wr, at.yf, at.yr, at.dual ? 1.0f : 0.0f,
               b.spec.scoop ? 1.0f : 0.0f}),
      [&](Assembly& a) {
        a.Prism({{back, sill},
                 {back, belt},
                 {cab_front, belt + hood_rise},
                 {front - (classic ? 0.05f : 0.3f), belt + hood_rise * 0.5f},
                 {front, belt - (classic ? 0.05f : 0.18f)},
                 {front, sill}},
                width);
        // The open bed, seen from above.
        a.Box({0, belt + 0.004f, (back + cab_back) * 0.5f - 0.02f},
              {width - 0.16f, 0.01f, cab_back - back - 0.16f}, kDark);
        Flares(a, at, classic ? 0.1f : 0.14f, classic ? Color{1, 1, 1, 1} : kDark);
        if (at.dual)
          for (const float s : {-1.0f, 1.0f})
            a.Rounded({s * (half + 0.06f), sill + 0.15f, at.zr}, {0.22f, 0.4f, 2 * at.rr + 0.3f});
        if (b.spec.scoop)
          a.Rounded({0, belt + hood_rise + 0.08f, (cab_front + front) * 0.5f},
                    {0.7f, 0.18f, (front - cab_front) * 0.6f});
      });
  Put(b, "BodyShell", shell, b.m.paint);
  Glasshouse cab;
  cab.half = half - 0.06f;
  cab.back = cab_back;
  cab.front = cab_front;
  cab.belt = belt;
  cab.roof = roof;
  cab.rake = slope + 0.05f;
  cab.glass_back = cab_back + 0.12f;
  if (b.spec.crew_cab) cab.posts = {cab_back + 0.95f};
  PutGlasshouse(b, classic ? "ClassicPickupCab" : "PickupCab", cab);
  decals::Flanks(b.decals, half, (sill + belt) * 0.5f + 0.04f, (cab_back + cab_front) * 0.5f,
                 std::min(0.34f, (belt - sill) * 0.5f));
  // The hood number, on a hood nothing stands on, lying along its slight fall to the nose and
  // read from before the truck: from behind, the cab hides the hood.
  if (!classic && !b.spec.scoop && b.spec.turbos == 0) {
    const float z0 = cab_front, z1 = front - 0.3f;
    const float y0 = belt + hood_rise, y1 = belt + hood_rise * 0.5f;
    const Vector3 up = -glm::normalize(Vector3(0, y1 - y0, z1 - z0));
    const Vector3 right(-1, 0, 0);
    const float height = std::min(0.4f, (z1 - z0) * 0.35f);
    b.decals.push_back(
        {Vector3(0, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f) + glm::cross(up, right) * 0.008f, right, up,
         2 * height, height, false});
  }
  // The class badge on the tailgate, where the chase camera sees it all pull long.
  b.decals.push_back(
      {{0, (sill + belt) * 0.5f + 0.05f, back - 0.008f}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0.25f, true});

  const MeshRef chrome = Shape(
      "PickupChrome" + Key({half, sill, belt, front, back, cab_front - slope}), [&](Assembly& a) {
        a.Box({0, (sill + belt) * 0.5f + 0.05f, front + 0.015f},
              {width * 0.62f, (belt - sill) * 0.55f, 0.03f});
        for (int i = 0; i < 3; ++i)
          a.Box({0, sill + 0.22f + (belt - sill) * 0.15f * static_cast<float>(i), front + 0.032f},
                {width * 0.58f, 0.025f, 0.01f}, kDark);
        for (const float s : {-1.0f, 1.0f})
          a.Box({s * half * 0.78f, (sill + belt) * 0.5f + 0.1f, front + 0.02f},
                {width * 0.14f, 0.14f, 0.03f}, kLamp);
        a.Rounded({0, sill + 0.02f, front + 0.06f}, {width + 0.04f, 0.2f, 0.14f});
        a.Rounded({0, sill + 0.05f, back - 0.05f}, {width, 0.16f, 0.12f});
        for (const float s : {-1.0f, 1.0f})
          a.Box({s * (half - 0.08f), belt - 0.18f, back - 0.012f}, {0.12f, 0.3f, 0.03f}, kTailLamp);
        for (const float s : {-1.0f, 1.0f})
          a.Box({s * (half + 0.12f), belt + 0.25f, cab_front - slope - 0.15f},
                {0.06f, 0.22f, 0.14f}, kDark);
      });
  Put(b, "Chrome", chrome, b.m.engine);  // polished metal that reads bright head-on

  Rails(b, back + 0.3f, front - 0.2f, std::min(at.yf, at.yr) + 0.05f, 0.45f);
  Stripe(b, half, back + 0.1f, front - 0.4f, (sill + belt) * 0.5f);

  const float hood_mid = (cab_front + front) * 0.5f;
  if (classic) Engine(b, b.spec.engine, {0, belt - 0.35f, hood_mid}, 1.0f);
  if (b.spec.turbos > 0)
    Turbos(b, b.spec.turbos, {-0.18f * (b.spec.turbos - 1), belt + hood_rise + 0.15f, hood_mid},
           {0.36f, 0, 0}, 0.8f);
  Stacks(b, 0.13f, belt - 0.1f);
  FrontWeights(b, front + 0.1f, sill + 0.15f, width * 0.5f);
  WheelieBars(b, 1.2f);
}

// -------------------------------------------------------------- T-buckets ----

void TBucketBody(Build& b) {
  const Layout& at = b.at;
  const float rail_y = at.yf + 0.05f;
  const float nose = at.zf + 0.55f;
  Rails(b, at.zr - 0.5f, nose, rail_y, 0.32f);
  const float tub_front = at.driver.z + 0.75f;
  const float tub_back = at.zr + 0.15f;
  const float base = rail_y + 0.05f;
  const float top = base + 0.85f;
  const MeshRef tub =
      Shape("TBucket" + Key({tub_front, tub_back, base, at.zr, at.rr, nose}), [&](Assembly& a) {
        a.Prism({{tub_back, base},
                 {tub_back - 0.1f, top - 0.25f},
                 {tub_back + 0.15f, top},
                 {tub_front, top},
                 {tub_front, base}},
                1.15f);
        // The short pickup box over the rear axle.
        a.Box({0, top - 0.3f, at.zr - 0.35f}, {1.1f, 0.38f, 0.8f});
        a.Box({0, top - 0.1f, at.zr - 0.35f}, {0.95f, 0.01f, 0.66f}, kDark);
        // The radiator shell at the nose.
        a.Rounded({0, rail_y + 0.45f, nose - 0.08f}, {0.55f, 0.72f, 0.16f});
        a.Box({0, rail_y + 0.42f, nose + 0.005f}, {0.42f, 0.56f, 0.02f}, kDark);
      });
  Put(b, "Body", tub, b.m.paint);
  // A chopped top on four posts.
  const MeshRef top_mesh = Shape("TBucketTop" + Key({tub_front, tub_back, top}), [&](Assembly& a) {
    const float z0 = tub_back + 0.2f, z1 = tub_front - 0.1f, y = top + 0.6f;
    a.Rounded({0, y, (z0 + z1) * 0.5f}, {1.2f, 0.08f, z1 - z0 + 0.15f});
    for (const float s : {-1.0f, 1.0f})
      for (const float z : {z0, z1}) a.Rod({s * 0.52f, top, z}, {s * 0.55f, y, z}, 0.05f);
    Pane(a, 0, 1.0f, z1, top, z1 - 0.05f, y);
  });
  Put(b, "Top", top_mesh, b.m.trim);
  decals::Flanks(b.decals, 0.575f, base + 0.38f, (tub_front + tub_back) * 0.5f + 0.1f, 0.28f);
  decals::Top(b.decals, {0, top - 0.1f, at.zr - 0.35f}, 0.22f, true);
  Engine(b, b.spec.engine, {0, rail_y + 0.35f, at.zf - 0.25f}, 0.95f);
  Stacks(b, 0.09f, rail_y + 0.2f);
  Seat(b, at.driver, 0.6f);
  FrontWeights(b, nose + 0.05f, rail_y + 0.1f, 0.6f);
  WheelieBars(b, 1.4f);
}

// ------------------------------------------------------------------ semis ----

void SemiBody(Build& b) {
  const Layout& at = b.at;
  const bool cabover = b.spec.kind == ModelStyle::cabover;
  const float rail_y = std::max(at.yf, at.yr) + 0.1f;
  const float front = at.zf + at.rf + 0.25f;
  const float back = at.zr - at.rr - 0.35f;
  Rails(b, back, front - 0.1f, rail_y, 0.45f);
  const float half = 1.2f;
  const float floor = rail_y + 0.2f;
  const float cab_front = cabover ? front - 0.05f : std::min(at.driver.z + 0.75f, at.zf - 0.75f);
  const float cab_back = cab_front - (cabover ? 1.55f : 1.5f);
  const float roof = floor + (cabover ? 2.35f : 1.75f);
  // The cab is solid to the window sills; above them stands its glasshouse.
  const float belt = cabover ? floor + 1.0f : floor + 1.1f;
  // A driver seated further back than the cab reaches rides in a longer sleeper.
  float sleeper_back = cab_back - (b.spec.sleeper ? 1.3f : 0.0f);
  if (b.spec.sleeper) sleeper_back = std::min(sleeper_back, at.driver.z - 0.55f);
  const MeshRef shell = Shape(
      std::string(cabover ? "Cabover" : "Semi") + (b.spec.sleeper ? "Sleeper" : "") +
          Key({rail_y, front, cab_front, cab_back, sleeper_back, at.zf, at.rf, at.yf, at.xf, at.wf,
               at.zr, at.rr, at.yr, at.xr, at.wr}),
      [&](Assembly& a) {
        if (cabover) {
          a.Prism({{cab_back, floor}, {cab_back, belt}, {cab_front, belt}, {cab_front, floor}},
                  2 * half);
        } else {
          // The long hood with its fenders.
          const float hood_top = floor + 1.05f;
          a.Prism({{cab_front, floor - 0.1f},
                   {cab_front, hood_top},
                   {front - 0.35f, hood_top},
                   {front, hood_top - 0.2f},
                   {front, floor - 0.1f}},
                  1.35f);
          a.Prism({{cab_back, floor}, {cab_back, belt}, {cab_front, belt}, {cab_front, floor}},
                  2 * half - 0.1f);
          for (const float s : {-1.0f, 1.0f})
            a.Arch({s * at.xf, at.yf, at.zf}, at.rf + 0.04f, at.rf + 0.16f, at.wf + 0.25f, -10,
                   185);
        }
        if (b.spec.sleeper) {
          const float top = cabover ? roof : roof + 0.45f;
          a.Prism({{sleeper_back, floor},
                   {sleeper_back, top - 0.1f},
                   {sleeper_back + 0.15f, top},
                   {cab_back + 0.02f, top},
                   {cab_back + 0.02f, floor}},
                  2 * half);
        }
        // Quarter fenders over the rear tyres.
        for (const float s : {-1.0f, 1.0f})
          a.Arch({s * at.xr, at.yr, at.zr}, at.rr + 0.04f, at.rr + 0.1f, at.wr + 0.12f, 60, 150,
                 kDark);
      });
  Put(b, "Cab", shell, b.m.paint);
  Glasshouse cab;
  cab.half = cabover ? half : half - 0.05f;
  cab.back = cab_back;
  cab.front = cab_front;
  cab.belt = belt;
  cab.roof = roof;
  cab.rake = cabover ? 0.05f : 0.2f;
  cab.glass_back = cabover ? cab_front - 0.8f : cab_back + 0.2f;
  cab.rear_window = !b.spec.sleeper;
  PutGlasshouse(b, cabover ? "CaboverCab" : "SemiCab", cab);
  if (cabover) {
    decals::Flanks(b.decals, half, floor + 0.55f, cab_front - 0.55f, 0.4f);
    if (b.spec.sleeper)
      decals::Flanks(b.decals, half, floor + 0.6f, (sleeper_back + cab_back) * 0.5f, 0.26f, true);
  } else {
    decals::Flanks(b.decals, half - 0.05f, (floor + belt) * 0.5f, (cab_back + cab_front) * 0.5f,
                   0.4f);
    decals::Flanks(b.decals, 0.675f, floor + 0.75f, (cab_front + front) * 0.5f - 0.1f, 0.26f, true);
    decals::Top(b.decals, {0, floor + 1.05f, (cab_front + front - 0.35f) * 0.5f}, 0.42f, false,
                true);
  }

  const MeshRef chrome = Shape(
      std::string(cabover ? "CaboverChrome" : "SemiChrome") +
          Key({rail_y, front, cab_front, cab_back, sleeper_back}),
      [&](Assembly& a) {
        const float gy = cabover ? floor + 0.55f : floor + 0.5f;
        a.Box({0, gy, front + 0.015f}, {cabover ? 1.7f : 1.15f, cabover ? 0.9f : 0.95f, 0.03f});
        for (int i = 0; i < 6; ++i)
          a.Box({0, gy - 0.35f + 0.14f * static_cast<float>(i), front + 0.035f},
                {cabover ? 1.6f : 1.05f, 0.03f, 0.02f}, kDark);
        a.Rounded({0, rail_y - 0.05f, front + 0.15f}, {2.45f, 0.35f, 0.22f});
        // Amber marker lamps along the roof's front edge, red tail lamps at the frame's end.
        for (int i = 0; i < 5; ++i)
          a.Box({-0.6f + 0.3f * static_cast<float>(i), roof + 0.03f, cab_front - 0.25f},
                {0.1f, 0.06f, 0.08f}, kMarker);
        for (const float s : {-1.0f, 1.0f})
          a.Box({s * 0.6f, rail_y, back - 0.02f}, {0.22f, 0.1f, 0.04f}, kTailLamp);
        for (const float s : {-1.0f, 1.0f}) {
          a.Box({s * 0.95f, rail_y + 0.2f, front + 0.12f}, {0.26f, 0.14f, 0.05f}, kLamp);
          // Fuel tanks under the cab, mirrors on their arms.
          a.Rod({s * 1.0f, rail_y - 0.1f, cab_back + 0.2f},
                {s * 1.0f, rail_y - 0.1f, cab_back + 1.3f}, 0.55f);
          a.Box({s * (half + 0.25f), roof - 0.6f, cab_front - 0.25f}, {0.06f, 0.45f, 0.2f});
          a.Rod({s * half, roof - 0.5f, cab_front - 0.25f},
                {s * (half + 0.25f), roof - 0.5f, cab_front - 0.25f}, 0.03f);
        }
      });
  Put(b, "Chrome", chrome, b.m.engine);  // polished metal that reads bright head-on
  // The fifth wheel the trailer would ride on.
  static const MeshRef fifth = Shape("FifthWheel", [](Assembly& a) {
    a.Add(Meshes::Cylinder(), {0, 0, 0}, {1.0f, 0.1f, 1.0f});
    a.Box({0, 0.06f, -0.35f}, {0.2f, 0.04f, 0.4f}, kDark);
  });
  Put(b, "FifthWheel", fifth, b.m.frame, {0, rail_y + 0.18f, at.zr + 0.15f});
  Stacks(b, 0.2f, rail_y);
  Stripe(b, half, sleeper_back + 0.1f, cabover ? cab_front - 0.1f : front - 0.2f, floor + 0.35f);
  FrontWeights(b, front + 0.3f, rail_y + 0.05f, 1.4f);
}

// --------------------------------------------------------------- tractors ----

void TractorBody(Build& b) {
  const Layout& at = b.at;
  const ModelStyle kind = b.spec.kind;
  const bool farm = kind == ModelStyle::farm_tractor;
  const bool sloped = kind == ModelStyle::super_stock;
  const float hood_w = farm ? 0.82f : 1.0f;
  const float hood_back = at.zr + at.rr * 0.55f;
  const float front = at.zf + at.rf * 0.6f + 0.35f;
  const float bottom = at.yf + 0.05f;
  const float top = std::max(at.yr + at.rr * (farm ? 0.75f : 0.9f), bottom + 0.85f);
  const float front_top = sloped ? top - 0.35f : top - 0.05f;
  const float platform = at.yr + 0.05f;
  const MeshRef hood = Shape(
      std::string(ModelStyleName(kind)) + "Hood" +
          Key({hood_back, front, bottom, top, hood_w, at.zr, at.rr, at.xr, at.wr, at.yr}),
      [&](Assembly& a) {
        a.Prism({{hood_back, bottom},
                 {hood_back, top},
                 {front - 0.3f, front_top},
                 {front, front_top - 0.2f},
                 {front, bottom}},
                hood_w);
        // The grille set into the nose.
        a.Box({0, (bottom + front_top) * 0.5f, front + 0.008f},
              {hood_w - 0.16f, (front_top - bottom) * 0.6f, 0.015f}, kDark);
        // Rear fenders: an arch over each tyre and the flat inner side.
        for (const float s : {-1.0f, 1.0f}) {
          a.Arch({s * at.xr, at.yr, at.zr}, at.rr + 0.06f, at.rr + 0.11f, at.wr + 0.16f, 15, 170);
          a.Box({s * (at.xr - at.wr * 0.5f - 0.1f), at.yr + at.rr * 0.45f, at.zr},
                {0.04f, at.rr * 0.9f, at.rr * 1.6f});
        }
        // The operator's platform between the fenders.
        a.Box({0, platform, at.zr - 0.05f}, {2 * (at.xr - at.wr * 0.5f - 0.1f), 0.06f, 1.3f},
              kDark);
      });
  Put(b, "Hood", hood, b.m.paint);
  Rails(b, at.zr, front - 0.2f, bottom + 0.05f, 0.3f);
  const bool cab_lamps = farm && b.spec.cab;
  const MeshRef lamps = Shape(
      "TractorLamps" +
          Key({front, bottom, front_top, hood_w, at.zr, platform, cab_lamps ? 1.0f : 0.0f}),
      [&](Assembly& a) {
        // Headlamps on the hood's flanks above the weights and, on a cab, work lamps at the
        // roof's corners.
        for (const float s : {-1.0f, 1.0f}) {
          a.Rounded({s * (hood_w * 0.5f + 0.04f), front_top - 0.16f, front - 0.3f},
                    {0.09f, 0.13f, 0.16f}, kLamp);
          if (cab_lamps)
            a.Rounded({s * 0.55f, platform + 1.72f, at.zr + 0.62f}, {0.12f, 0.1f, 0.06f}, kLamp);
        }
      });
  Put(b, "Lamps", lamps, b.m.engine);
  Stripe(b, hood_w * 0.5f, hood_back + 0.05f, front - 0.1f, top - 0.2f);
  {
    const float length = front - hood_back;
    const float side = std::min(top, front_top) - bottom;
    decals::Flanks(b.decals, hood_w * 0.5f, bottom + side * 0.45f, hood_back + length * 0.4f,
                   std::min(0.34f, side * 0.42f));
    decals::Flanks(b.decals, hood_w * 0.5f, bottom + side * 0.45f, hood_back + length * 0.8f,
                   std::min(0.2f, side * 0.3f), true);
  }

  const float seat_y = std::max(platform + 0.5f, at.driver.y - 0.05f);
  if (farm && b.spec.cab) {
    const float z0 = at.zr - 0.75f, z1 = at.zr + 0.55f;
    const float y0 = platform + 0.05f, y1 = platform + 1.7f;
    const float half = std::min(at.xr - at.wr * 0.5f + 0.05f, 0.75f);
    const MeshRef cab = Shape("TractorCab" + Key({z0, z1, y0, half}), [&](Assembly& a) {
      for (const float s : {-1.0f, 1.0f})
        for (const float z : {z0, z1})
          a.Box({s * half, (y0 + y1) * 0.5f, z}, {0.07f, y1 - y0, 0.07f});
    });
    Put(b, "Cab", cab, b.m.paint);
    // The panes are see-through: from behind, the driver sits in the cab, not a black box.
    const MeshRef panes = Shape("TractorCabGlass" + Key({z0, z1, y0, half}), [&](Assembly& a) {
      const Color clear{1, 1, 1, 1};
      a.Box({0, (y0 + y1) * 0.5f, z1}, {2 * half, y1 - y0 - 0.1f, 0.02f}, clear);
      a.Box({0, (y0 + y1) * 0.5f + 0.2f, z0}, {2 * half, y1 - y0 - 0.5f, 0.02f}, clear);
      for (const float s : {-1.0f, 1.0f})
        a.Box({s * (half + 0.006f), (y0 + y1) * 0.5f + 0.15f, (z0 + z1) * 0.5f},
              {0.012f, y1 - y0 - 0.35f, z1 - z0}, clear);
    });
    Put(b, "CabGlass", panes, b.m.glass)->GetComponent<MeshRenderer>()->castShadows = false;
    const MeshRef roof = Shape("TractorRoof" + Key({z0, z1, y1, half}), [&](Assembly& a) {
      a.Rounded({0, y1 + 0.06f, (z0 + z1) * 0.5f}, {2 * half + 0.2f, 0.14f, z1 - z0 + 0.25f});
    });
    Put(b, "CabRoof", roof, b.m.trim);
  } else {
    Seat(b, {0, seat_y, at.driver.z}, 0.55f);
    RollCage(b, {0, seat_y, at.driver.z}, std::min(1.1f, 2 * (at.xr - at.wr * 0.5f)), 1.55f);
  }

  // Turbos: on stock tractors a row in front of the driver, on the farm one at the side.
  const int turbos = b.spec.turbos;
  if (farm)
    Turbos(b, turbos, {hood_w * 0.5f + 0.1f, top - 0.25f, hood_back + 0.6f}, {0, 0, 0.5f}, 0.9f);
  else
    Turbos(b, turbos, {0, top + 0.12f, hood_back + 0.75f}, {0, sloped ? -0.06f : 0.0f, 0.48f},
           1.1f);
  Stacks(b, farm ? 0.12f : 0.15f, top - 0.1f);
  FrontWeights(b, front + 0.05f, bottom + 0.25f, hood_w + 0.1f);
  WheelieBars(b, kind == ModelStyle::farm_tractor ? 1.0f : 1.6f);
}

// -------------------------------------------------------------- modifieds ----

void ModifiedBody(Build& b) {
  const Layout& at = b.at;
  const bool mini = b.spec.kind == ModelStyle::mini_modified;
  const ModelEngine kind = b.spec.engine;
  const float scale = mini ? 0.9f : 1.0f;
  const float rail_y = at.yf + 0.1f;
  const float nose = at.zf + at.rf + 0.55f;
  Rails(b, at.zr - 0.3f, nose, rail_y, 0.38f);

  float length = 0.95f;
  if (kind == ModelEngine::allison) length = 1.85f;
  if (kind == ModelEngine::turbine) length = 1.3f;
  if (kind == ModelEngine::radial) length = 0.8f;
  length *= scale;
  const int n = std::max(1, b.spec.engines);
  const float bay_back = at.zr + at.rr + 0.05f;
  // Engines in a row from the front of the bay; radials face forward at the nose.
  const float bay_front = std::max(at.zf + 0.2f, bay_back + length * n + 0.1f * (n - 1));
  const float lift = kind == ModelEngine::radial ? 0.65f : 0.35f;
  for (int i = 0; i < n; ++i) {
    const float z = bay_front - length * (i + 0.5f) - 0.1f * i;
    Engine(b, kind, {0, rail_y + lift * scale, z}, scale);
  }
  const float skirt_top = rail_y + 0.25f;
  const MeshRef tin = Shape(
      std::string(mini ? "Mini" : "Modified") +
          Key({rail_y, nose, bay_front, bay_back, at.zr, at.rr, at.xr, at.wr, at.yr, at.driver.z}),
      [&](Assembly& a) {
        // The nose that carries the weights, the side tins along the bay.
        a.Prism({{bay_front - 0.1f, rail_y - 0.18f},
                 {bay_front - 0.1f, skirt_top + 0.25f},
                 {nose - 0.2f, skirt_top + 0.15f},
                 {nose, skirt_top - 0.05f},
                 {nose, rail_y - 0.18f}},
                0.95f);
        for (const float s : {-1.0f, 1.0f})
          a.Box({s * 0.48f, rail_y + 0.02f, (bay_front + bay_back) * 0.5f},
                {0.03f, 0.42f, bay_front - bay_back}, {1, 1, 1, 1});
        // Fenders and the tail behind the driver.
        for (const float s : {-1.0f, 1.0f}) {
          a.Arch({s * at.xr, at.yr, at.zr}, at.rr + 0.06f, at.rr + 0.1f, at.wr + 0.12f, 20, 160);
          a.Box({s * (at.xr - at.wr * 0.5f - 0.08f), at.yr + at.rr * 0.5f, at.zr},
                {0.04f, at.rr * 0.8f, at.rr * 1.5f});
        }
        a.Prism({{at.zr - at.rr * 0.6f, at.yr - 0.1f},
                 {at.zr - at.rr * 0.3f, at.yr + 0.45f},
                 {at.driver.z - 0.35f, at.yr + 0.45f},
                 {at.driver.z - 0.35f, at.yr - 0.1f}},
                1.0f);
      });
  Put(b, "Tins", tin, b.m.paint);
  // The number at the back of the tins, clear of the front tyres; the badge on the nose and
  // on the tail behind the seat, where the chase camera sees it.
  decals::Flanks(b.decals, 0.495f, rail_y + 0.02f,
                 std::min(bay_back + 0.5f, (bay_front + bay_back) * 0.5f), 0.3f);
  decals::Top(b.decals, {0, at.yr + 0.45f, (at.zr - at.rr * 0.3f + at.driver.z - 0.35f) * 0.5f},
              0.14f, true);
  decals::Flanks(b.decals, 0.475f, rail_y + 0.1f, (bay_front - 0.1f + nose) * 0.5f - 0.05f, 0.18f,
                 true);
  Stripe(b, 0.48f, bay_back, bay_front, rail_y + 0.1f);
  const float seat_y = std::max(at.yr + 0.35f, at.driver.y - 0.05f);
  Seat(b, {0, seat_y, at.driver.z}, 0.55f);
  RollCage(b, {0, seat_y, at.driver.z}, 0.95f, mini ? 1.35f : 1.5f);
  Stacks(b, kind == ModelEngine::turbine ? 0.3f : 0.09f, rail_y + 0.3f);
  FrontWeights(b, nose + 0.05f, rail_y + 0.1f, mini ? 0.6f : 0.8f);
  WheelieBars(b, mini ? 1.2f : 1.8f);
}

// ---------------------------------------------------------------- gardens ----

void GardenBody(Build& b) {
  const Layout& at = b.at;
  const float front = at.zf + at.rf + 0.2f;
  const float hood_back = at.driver.z + 0.45f;
  const float bottom = at.yf + 0.02f;
  const float top = std::max(at.yr + at.rr * 0.6f, bottom + 0.45f);
  const float deck = at.yr + at.rr * 0.25f;
  const MeshRef body = Shape(
      "GardenBody" + Key({front, hood_back, bottom, top, deck, at.zr, at.rr, at.xr, at.wr}),
      [&](Assembly& a) {
        a.Prism({{hood_back, bottom},
                 {hood_back, top},
                 {front - 0.25f, top - 0.03f},
                 {front, top - 0.2f},
                 {front, bottom}},
                0.6f);
        a.Box({0, (bottom + top) * 0.5f, front + 0.006f}, {0.44f, (top - bottom) * 0.5f, 0.012f},
              kDark);
        // The rear deck over the axle with fenders round the tyres.
        const float half = at.xr - at.wr * 0.5f - 0.04f;
        a.Rounded({0, deck, at.zr - 0.05f}, {2 * half, 0.06f, at.rr * 2.2f});
        for (const float s : {-1.0f, 1.0f})
          a.Arch({s * at.xr, at.yr, at.zr}, at.rr + 0.04f, at.rr + 0.08f, at.wr + 0.1f, 30, 150);
      });
  Put(b, "Body", body, b.m.paint);
  decals::Flanks(b.decals, 0.3f, (bottom + top) * 0.5f, (hood_back + front) * 0.5f - 0.05f,
                 std::min(0.2f, (top - bottom) * 0.5f));
  decals::Top(b.decals, {0, top, (hood_back + front - 0.25f) * 0.5f}, 0.14f, true);
  Rails(b, at.zr - 0.2f, front - 0.1f, bottom + 0.04f, 0.22f);
  Stripe(b, 0.3f, hood_back + 0.05f, front - 0.1f, top - 0.12f);
  Seat(b, {0, std::max(deck + 0.4f, at.driver.y - 0.05f), at.driver.z}, 0.45f);
  Turbos(b, b.spec.turbos, {0.35f, top - 0.05f, hood_back + 0.25f}, {0, 0, 0.35f}, 0.6f);
  Stacks(b, 0.08f, top - 0.05f);
  FrontWeights(b, front + 0.03f, bottom + 0.12f, 0.5f);
  WheelieBars(b, 0.7f);
}

}  // namespace fp::model_parts
