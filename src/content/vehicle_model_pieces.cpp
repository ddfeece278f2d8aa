// Pieces every silhouette may carry: front weights, wheelie bars, roll cage,
// seat, the exposed engines with their blowers, turbos and stacks.
#include "content/vehicle_model_parts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fp::model_parts {
namespace {

using model_kit::Assembly;
using model_kit::Key;
using model_kit::Shape;

constexpr Color kBlock{0.30f, 0.32f, 0.36f, 1};  // cast iron, tinted on the engine metal
constexpr Color kBright{1, 1, 1, 1};             // polished aluminium
constexpr Color kHeader{0.62f, 0.6f, 0.58f, 1};  // heat-blued steel
// Nearly black, so flat plates and discs pass for open intakes.
constexpr Color kIntake{0.07f, 0.07f, 0.08f, 1};

// Built round the block's centre with z forward. Without blowers it gets injector stacks and ends
// early; otherwise one blower sits in the middle or two side by side. The layout has places for
// two at most, which Engine ensures by clamping.
void V8(Assembly& a, int blowers) {
  a.Rounded({0, 0, 0}, {0.6f, 0.5f, 0.85f}, kBlock);
  for (const float s : {-1.0f, 1.0f}) {
    a.Rounded({s * 0.22f, 0.3f, 0}, {0.16f, 0.12f, 0.8f}, kBright, {0, 0, s * 25});
    // Four header pipes a side sweep out and down past the frame.
    for (int i = 0; i < 4; ++i) {
      const float z = -0.3f + 0.2f * static_cast<float>(i);
      a.Rod({s * 0.3f, 0.1f, z}, {s * 0.48f, -0.05f, z}, 0.07f, kHeader);
      // Starts where the first length ends and draws the pipes together: the outer ones go from z
      // 0.3 to 0.18.
      a.Rod({s * 0.48f, -0.05f, z}, {s * 0.52f, -0.35f, z * 0.6f}, 0.07f, kHeader);
    }
  }
  a.Box({0, 0.33f, 0}, {0.3f, 0.12f, 0.7f}, kBright);
  if (blowers <= 0) {
    // An injector hat with its eight velocity stacks.
    for (int i = 0; i < 8; ++i)
      a.Rod({(i % 2 ? 0.08f : -0.08f), 0.38f, -0.27f + 0.077f * static_cast<float>(i)},
            {(i % 2 ? 0.08f : -0.08f), 0.62f, -0.27f + 0.077f * static_cast<float>(i)}, 0.06f,
            kBright, true);
    return;
  }
  for (int k = 0; k < blowers; ++k) {
    const float x = blowers == 1 ? 0.0f : (k == 0 ? -0.17f : 0.17f);
    // Two narrower cases at x -0.17 and 0.17 reach from 0.04 to 0.30 on their side, leaving 8 cm
    // between them.
    const float w = blowers == 1 ? 0.34f : 0.26f;
    a.Rounded({x, 0.55f, 0}, {w, 0.3f, 0.62f}, kBright);
    // Ribs 2 cm wider but 4 cm lower than the case, so they show only on its flanks.
    for (const float z : {-0.2f, 0.0f, 0.2f})
      a.Box({x, 0.55f, z}, {w + 0.02f, 0.26f, 0.03f}, kBlock);
    a.Rounded({x, 0.78f, -0.02f}, {w * 0.85f, 0.18f, 0.36f}, kBright);
    // Lies on the front face of the hat, which ends at z 0.16.
    a.Box({x, 0.8f, 0.17f}, {w * 0.7f, 0.1f, 0.02f}, kIntake);
  }
  // A short disc just ahead of the block's front at z 0.425, reached only by blown engines.
  a.Rod({0.0f, 0.15f, 0.43f}, {0.0f, 0.15f, 0.5f}, 0.22f, kBlock);
}

// Six short exhausts a side, spread evenly from z -0.65 to 0.65 and leaning 5 cm back.
void Allison(Assembly& a) {
  a.Rounded({0, 0, 0}, {0.55f, 0.45f, 1.7f}, kBlock);
  for (const float s : {-1.0f, 1.0f}) {
    a.Rounded({s * 0.2f, 0.28f, 0}, {0.2f, 0.16f, 1.6f}, kBright, {0, 0, s * 30});
    for (int i = 0; i < 6; ++i) {
      const float z = -0.65f + 0.26f * static_cast<float>(i);
      a.Rod({s * 0.3f, 0.28f, z}, {s * 0.46f, 0.42f, z - 0.05f}, 0.07f, kHeader, true);
    }
  }
  // The supercharger at the back and its intake elbow.
  a.Rod({-0.25f, 0.05f, -0.95f}, {0.25f, 0.05f, -0.95f}, 0.45f, kBright);
  a.Rod({0, 0.1f, -0.95f}, {0, 0.55f, -0.95f}, 0.22f, kBright);
  // Begins at the top of the upright pipe, bending the intake forward over the engine.
  a.Rod({0, 0.55f, -0.95f}, {0, 0.6f, -0.7f}, 0.22f, kBright);
  a.Ball({0, 0, 0.88f}, {0.3f, 0.3f, 0.18f}, kBlock);
}

// Lies along z with the intake in front: a wider open ring holds a dark disc with the hub poking
// through it, and the exhaust turns upward at the back.
void Turbine(Assembly& a) {
  a.Rod({0, 0, -0.5f}, {0, 0, 0.45f}, 0.5f, kBright);
  a.Rod({0, 0, 0.45f}, {0, 0, 0.7f}, 0.68f, kBright, true);
  // The unit cylinder stands on y, so it is turned 90 degrees about x to face forward; its y size
  // of 0.02 is the disc's thickness.
  a.Add(Meshes::Cylinder(), {0, 0, 0.62f}, {0.5f, 0.02f, 0.5f}, {90, 0, 0}, kIntake);
  a.Ball({0, 0, 0.6f}, {0.2f, 0.2f, 0.2f}, kBright);
  for (int i = 0; i < 4; ++i)
    a.Box({0, 0, -0.1f + 0.12f * static_cast<float>(i)}, {0.52f, 0.52f, 0.02f}, kHeader);
  a.Rod({0, 0, -0.5f}, {0, 0.1f, -0.62f}, 0.42f, kHeader);
  a.Rod({0, 0.1f, -0.62f}, {0, 0.55f, -0.62f}, 0.36f, kHeader, true);
}

void Radial(Assembly& a) {
  a.Rod({0, 0, -0.4f}, {0, 0, 0.2f}, 0.55f, kBlock);
  a.Ball({0, 0, 0.3f}, {0.45f, 0.45f, 0.35f}, kBright);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 9; ++i) {
      // Nine cylinders stand 40 degrees apart. The second row is turned half a step, 20 degrees,
      // so it shows through the gaps of the first.
      const float ang = (static_cast<float>(i) + row * 0.5f) * 6.2831853f / 9;
      const Vector3 dir(std::cos(ang), std::sin(ang), 0);
      const float z = row == 0 ? 0.05f : -0.2f;
      // Starts at radius 0.25, inside the crankcase's 0.275, so no gap shows at the root.
      a.Rod(dir * 0.25f + Vector3(0, 0, z), dir * 0.68f + Vector3(0, 0, z), 0.18f,
            row == 0 ? kBright : kHeader);
    }
  }
}

void Diesel(Assembly& a) {
  a.Rounded({0, 0, 0}, {0.5f, 0.6f, 1.15f}, kBlock);
  a.Rounded({0, 0.36f, 0}, {0.34f, 0.14f, 1.05f}, kBright);
  a.Rod({-0.26f, 0.15f, -0.4f}, {-0.26f, 0.15f, 0.4f}, 0.12f, kHeader);
}

// Modelled at size 1 about the housing's centre; Turbos scales it. The inlet pipe starts inside
// the housing and widens at its front end.
void Turbo(Assembly& a) {
  a.Rod({-0.14f, 0, 0}, {0.14f, 0, 0}, 0.38f, kHeader);
  a.Rod({0.14f, 0, 0}, {0.2f, 0, 0}, 0.3f, kBright);
  a.Rod({-0.05f, 0.08f, 0}, {-0.05f, 0.08f, 0.34f}, 0.2f, kBright, true);
  a.Rod({-0.05f, 0.08f, 0.34f}, {-0.05f, 0.08f, 0.42f}, 0.27f, kBright, true);
}

}  // namespace

// Hangs a bracket and a row of plates forward from `z_face`, as two objects because their
// materials differ.
void FrontWeights(Build& b, float z_face, float y, float width) {
  const int n = b.spec.front_weights;
  if (n <= 0) return;
  // Plates as tall as suits the nose they hang from: half a metre on the big ones.
  const float tall = std::clamp(width * 0.6f, 0.24f, 0.5f);
  // Plate thickness and spacing follow from the height, and that from the width, so width and
  // count are enough to key the plates. A width of 1 gives height 0.5, thickness 0.08 and spacing
  // 0.096.
  const float depth = tall * 0.16f, pitch = depth * 1.2f;
  const MeshRef bracket =
      Shape("WeightBracket" + Key({width, tall, static_cast<float>(n)}), [&](Assembly& a) {
        a.Box({0, 0, 0.04f}, {width * 0.7f, tall, 0.08f});
        // The rails above and below start 3.5 cm behind the face and run past the last plate: ten
        // plates 0.096 apart end at about 1.02, the rails at about 1.08.
        a.Box({0, -tall * 0.6f, 0.04f + pitch * n * 0.5f}, {0.18f, 0.08f, pitch * n + 0.15f});
        a.Box({0, tall * 0.6f, 0.04f + pitch * n * 0.5f}, {0.12f, 0.06f, pitch * n + 0.15f});
      });
  Put(b, "WeightBracket", bracket, b.m.trim, {0, y, z_face});
  const MeshRef plates =
      Shape("FrontWeights" + Key({width, static_cast<float>(n)}), [&](Assembly& a) {
        for (int i = 0; i < n; ++i)
          a.Rounded({0, 0, 0.12f + pitch * static_cast<float>(i)}, {width, tall, depth});
      });
  Put(b, "FrontWeights", plates, b.m.weights, {0, y, z_face});
}

// Modelled directly in the body's frame, so the part sits at the origin and all five measures go
// into the key. `length` counts from the back of the rear tyres.
void WheelieBars(Build& b, float length) {
  if (!b.spec.wheelie_bars) return;
  const Layout& at = b.at;
  const float x = std::min(0.5f, at.xr * 0.5f);
  const float y0 = at.yr - at.rr * 0.35f, z0 = at.zr - 0.2f;
  // The small wheels are 0.24 across, so an axle 0.12 above the ground lets them just touch it.
  const float y1 = at.ground + 0.12f, z1 = at.zr - at.rr - length;
  const MeshRef bars = Shape("WheelieBars" + Key({x, y0, z0, y1, z1}), [&](Assembly& a) {
    for (const float s : {-1.0f, 1.0f}) {
      a.Rod({s * x, y0, z0}, {s * x, y1 + 0.08f, z1}, 0.07f);
      a.Rod({s * x, y0 + 0.25f, z0}, {s * x, y1 + 0.12f, z1 + 0.1f}, 0.05f);
      a.Rod({s * x - 0.05f, y1, z1}, {s * x + 0.05f, y1, z1}, 0.24f, model_kit::kDark);
    }
    a.Rod({-x, y1 + 0.08f, z1 + 0.05f}, {x, y1 + 0.08f, z1 + 0.05f}, 0.06f);
  });
  Put(b, "WheelieBars", bars, b.m.chrome);
}

// Modelled about its own foot, so cages of one width and height share a mesh wherever the seat is.
// It stays centred on the body, since only the seat's height and z are used.
void RollCage(Build& b, Vector3 seat, float width, float height) {
  if (!b.spec.roll_cage) return;
  const float x = width * 0.5f;
  const MeshRef cage = Shape("RollCage" + Key({width, height}), [&](Assembly& a) {
    for (const float s : {-1.0f, 1.0f}) {
      a.Rod({s * x, 0, -0.25f}, {s * x, height, -0.25f}, 0.07f);
      a.Rod({s * x, height, -0.25f}, {s * x, height - 0.05f, 0.45f}, 0.06f);
      a.Rod({s * x, height - 0.05f, 0.45f}, {s * x, 0.35f, 0.75f}, 0.06f);
      // The rear braces close in to 40 percent of the half width at their feet.
      a.Rod({s * x, height, -0.25f}, {s * x * 0.4f, 0, -0.75f}, 0.05f);
    }
    a.Rod({-x, height, -0.25f}, {x, height, -0.25f}, 0.07f);
    a.Rod({-x, height - 0.05f, 0.45f}, {x, height - 0.05f, 0.45f}, 0.06f);
  });
  Put(b, "RollCage", cage, b.m.trim, {0, seat.y - 0.45f, seat.z});
}

// `at` lies 0.36 above the middle of the cushion. Besides placing the seat, this records a spot in
// b.decals for the number on its back.
void Seat(Build& b, Vector3 at, float width) {
  const MeshRef seat = Shape("Seat" + Key({width}), [&](Assembly& a) {
    a.Rounded({0, 0, 0}, {width, 0.12f, 0.5f});
    a.Rounded({0, 0.32f, -0.27f}, {width, 0.7f, 0.12f}, {1, 1, 1, 1}, {-12, 0, 0});
    a.Box({0, -0.2f, 0}, {0.2f, 0.3f, 0.25f}, model_kit::kDark);
  });
  Put(b, "Seat", seat, b.m.frame, at + Vector3(0, -0.36f, 0));
  // The race number on the seat's back, leaning with it, for whoever follows the vehicle.
  const Vector3 up(0, std::cos(12 / 57.2957795f), -std::sin(12 / 57.2957795f));
  const Vector3 right(1, 0, 0);
  // Up crossed with right points backwards and slightly down, away from the leaning back.
  const Vector3 out = glm::cross(up, right);
  // The spot is twice as wide as high, so 0.45 of the width keeps it within 90 percent of the
  // seat. A 0.5 seat gives 0.225 by 0.45; from about 0.58 on the height stays 0.26.
  const float height = std::min(0.26f, width * 0.45f);
  // An offset of 0.068 is a little more than half the back's thickness of 0.12, which keeps the
  // number just off the surface.
  b.decals.push_back(
      {at + Vector3(0, -0.02f, -0.27f) + out * 0.068f, right, up, 2 * height, height, false});
}

// Meshes are keyed by kind alone, with size left to the object's scale, so engines of different
// sizes share one. A new ModelEngine value needs its own case, or `mesh` stays empty.
void Engine(Build& b, ModelEngine kind, Vector3 center, float scale) {
  MeshRef mesh;
  switch (kind) {
    case ModelEngine::v8: {
      // Clamped before it enters the key, so a spec asking for three blowers shares the mesh for
      // two.
      const int blowers = std::clamp(b.spec.blowers, 0, 2);
      mesh = Shape("EngineV8_" + std::to_string(blowers), [&](Assembly& a) { V8(a, blowers); });
      break;
    }
    case ModelEngine::allison:
      mesh = Shape("EngineAllison", Allison);
      break;
    case ModelEngine::turbine:
      mesh = Shape("EngineTurbine", Turbine);
      break;
    case ModelEngine::radial:
      mesh = Shape("EngineRadial", Radial);
      break;
    case ModelEngine::diesel:
      mesh = Shape("EngineDiesel", Diesel);
      break;
  }
  Put(b, "Engine", mesh, b.m.engine, center, {scale, scale, scale});
}

// Sets them in a line from `first`, one `step` apart; a count of zero or less places none.
void Turbos(Build& b, int count, Vector3 first, Vector3 step, float size) {
  static const MeshRef turbo = Shape("Turbo", Turbo);
  for (int i = 0; i < count; ++i)
    Put(b, "Turbo", turbo, b.m.engine, first + step * static_cast<float>(i), {size, size, size});
}

// Merges all pipes into one mesh in the body's frame, so b.stacks must be filled before the call.
void Stacks(Build& b, float diameter, float base_y) {
  if (b.stacks.empty()) return;
  std::string key = "Stacks" + Key({diameter, base_y});
  // Every exhaust point joins the key, because the mesh has their positions built in.
  for (const Vector3& p : b.stacks) key += Key({p.x, p.y, p.z});
  const MeshRef stacks = Shape(key, [&](Assembly& a) {
    for (const Vector3& p : b.stacks) {
      // Keeps some pipe below the exhaust point even when `base_y` is higher: a point at 1.0 with
      // a base of 1.2 starts at 0.85.
      const float base = std::min(base_y, p.y - 0.15f);
      a.Rod({p.x, base, p.z}, {p.x, p.y + 0.05f, p.z}, diameter, model_kit::kWhite, true);
      a.Rod({p.x, p.y - 0.05f, p.z}, {p.x, p.y + 0.06f, p.z}, diameter * 1.2f, model_kit::kWhite,
            true);
      // The rain cap, hinged at the back of the stack and blown half open.
      a.Box({p.x, p.y + 0.06f + diameter * 0.3f, p.z - diameter * 0.1f},
            {diameter * 1.3f, 0.012f, diameter * 1.3f}, model_kit::kWhite, {-35, 0, 0});
    }
  });
  Put(b, "Stacks", stacks, b.m.chrome);
}

}  // namespace fp::model_parts
