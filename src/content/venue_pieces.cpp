#include "content/venue_pieces.h"

#include "engine/core/layers.h"
#include "engine/render/camera.h"
#include "game/presentation/scenery.h"

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <utility>

namespace fp::venue {
namespace {

Matrix4 Place(Vector3 position, Vector3 size, float yaw = 0, float pitch = 0, float roll = 0) {
  Matrix4 m = glm::translate(Matrix4(1), position);
  m = m * glm::mat4_cast(EulerToQuaternion({pitch, yaw, roll}));
  return glm::scale(m, size);
}

// Appends `part` moved by `m`, every new corner in `color`.
void AddPart(Mesh& into, const Mesh& part, const Matrix4& m, Color color) {
  const size_t first = into.vertices.size();
  into.Append(part, m);
  const uint32_t packed = PackColor(color);
  for (size_t i = first; i < into.vertices.size(); ++i) into.vertices[i].color = packed;
}

// ---------------------------------------------------------------- spectators --

// A seated spectator facing +z, the seat at the origin: one mesh with its colours in the
// corners, so every spectator of a variant draws in the same instanced call.
std::shared_ptr<Mesh> BuildSpectator(int variant) {
  static const Color kShirts[] = {
      {0.80f, 0.12f, 0.10f, 1}, {0.12f, 0.30f, 0.70f, 1}, {0.95f, 0.95f, 0.92f, 1},
      {0.15f, 0.45f, 0.18f, 1}, {0.95f, 0.75f, 0.12f, 1}, {0.20f, 0.20f, 0.22f, 1},
      {0.90f, 0.45f, 0.10f, 1}, {0.55f, 0.15f, 0.45f, 1}, {0.45f, 0.60f, 0.80f, 1},
      {0.60f, 0.55f, 0.40f, 1}, {0.85f, 0.30f, 0.40f, 1}, {0.30f, 0.55f, 0.55f, 1},
  };
  static const Color kSkins[] = {{0.93f, 0.76f, 0.62f, 1},
                                 {0.78f, 0.58f, 0.42f, 1},
                                 {0.55f, 0.38f, 0.26f, 1},
                                 {0.36f, 0.24f, 0.16f, 1}};
  static const Color kTrousers[] = {
      {0.18f, 0.24f, 0.40f, 1}, {0.55f, 0.48f, 0.34f, 1}, {0.12f, 0.12f, 0.14f, 1}};
  static const Color kCaps[] = {{0.85f, 0.10f, 0.10f, 1},
                                {0.10f, 0.35f, 0.15f, 1},
                                {0.95f, 0.85f, 0.20f, 1},
                                {0.15f, 0.20f, 0.50f, 1}};
  const Color shirt = kShirts[variant % 12];
  const Color skin = kSkins[(variant * 7 + 1) % 4];
  const Color trousers = kTrousers[(variant * 5) % 3];
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Spectator" + std::to_string(variant);
  // Low in corners: a full stand holds a thousand of them.
  static const MeshRef low_ball = Meshes::BuildSphere(8, 5);
  const Mesh& box = *Meshes::Box();
  const Mesh& ball = *low_ball;
  const float lean = (variant % 3 == 0) ? 8.0f : 0.0f;  // some lean forward to watch
  AddPart(*mesh, box, Place({0, 0.42f, -0.02f}, {0.40f, 0.52f, 0.24f}, 0, lean), shirt);
  // Arms as one bar across the shoulders, thighs and shins as one block each.
  AddPart(*mesh, box, Place({0, 0.40f, 0.02f}, {0.56f, 0.40f, 0.11f}, 0, -10), shirt);
  AddPart(*mesh, box, Place({0, 0.10f, 0.20f}, {0.34f, 0.15f, 0.42f}), trousers);
  AddPart(*mesh, box, Place({0, -0.14f, 0.40f}, {0.30f, 0.42f, 0.14f}), trousers);
  AddPart(*mesh, ball, Place({0, 0.84f, 0.01f}, {0.22f, 0.26f, 0.23f}), skin);
  if (variant % 2 == 0) {
    const Color cap = kCaps[(variant / 2) % 4];
    AddPart(*mesh, ball, Place({0, 0.93f, 0}, {0.235f, 0.13f, 0.24f}), cap);
    AddPart(*mesh, box, Place({0, 0.91f, 0.14f}, {0.18f, 0.025f, 0.14f}), cap);
  }
  mesh->RecalculateBounds();
  return mesh;
}

constexpr int kSpectatorVariants = 12;

const std::vector<MeshRef>& SpectatorMeshes() {
  static const std::vector<MeshRef> meshes = [] {
    std::vector<MeshRef> built;
    for (int i = 0; i < kSpectatorVariants; ++i) built.push_back(BuildSpectator(i));
    return built;
  }();
  return meshes;
}

// A floodlight of a pole or tower: a spot from the lamps down onto the lane, a little
// towards the start, so each throws its own pool of light with dimmer ground between
// them and the start line lies in the first pair's light. Off by day.
void AddFloodlight(Build& b, Vector3 lamp, float spot_angle, float intensity) {
  const Vector3 aim{lamp.x * 0.05f, 0, std::clamp(lamp.z - 4, -2.0f, b.spec.lane_length - 5)};
  const float reach = 1.8f * glm::length(aim - lamp);
  GameObject* flood = Child(b.scene, "Floodlight", b.root, lamp);
  flood->transform().LookAt(aim);
  auto* light = flood->AddComponent<Light>();
  light->type = LightType::spot;
  light->range = reach;
  light->spotAngle = spot_angle;
  light->intensity = intensity;
  light->color = {1.0f, 0.95f, 0.84f, 1};
  light->shadows = LightShadows::none;
  light->SetEnabled(false);
  b.k.floodlights.emplace_back(light);
}

}  // namespace

GameObject* Child(Scene& scene, std::string name, GameObject& parent, Vector3 local_position,
                  float yaw) {
  GameObject* child = scene.CreateGameObject(std::move(name), &parent.transform());
  child->transform().SetLocalPosition(local_position);
  if (yaw != 0) child->transform().SetLocalEulerAngles({0, yaw, 0});
  return child;
}

// ---------------------------------------------------------------- stands --

// A stand along the lane at (`x`, `z`), `length` m long; `side` is the side of the lane it
// stands on. Its rows rise away from the lane and a FanPlacer fills them when the scene starts.
GameObject* BuildStand(Build& b, float x, float z, float length, float side, const StandStyle& s,
                       GameObject* parent, float yaw_extra) {
  // Local +x faces the lane, local z runs along it.
  GameObject* stand = Child(b.scene, "Stand", parent ? *parent : b.root, {x, 0, z},
                            (side > 0 ? 180 : 0) + yaw_extra);
  const float piece = 4;
  const int pieces = std::max(1, static_cast<int>(std::round(length / piece)));
  const float each = length / static_cast<float>(pieces);
  for (int i = 0; i < s.rows; ++i) {
    const float back = -static_cast<float>(i) * s.run;
    const float top = s.base + static_cast<float>(i) * s.rise;
    for (int p = 0; p < pieces; ++p) {
      const float zc = -length / 2 + (static_cast<float>(p) + 0.5f) * each;
      b.Box("StandSeat", s.seat, {back - s.run * 0.35f, top, zc}, {s.run * 0.4f, 0.08f, each},
            stand);
      b.Box("StandTread", s.frame, {back - s.run * 0.5f, top - s.rise * 0.45f, zc},
            {s.run, 0.06f, each}, stand);
      b.Box("StandRiser", s.frame, {back - s.run, top - s.rise * 0.2f, zc},
            {0.05f, s.rise * 0.9f, each}, stand, 0, false);
    }
  }
  const float depth = static_cast<float>(s.rows) * s.run;
  const float height = s.base + static_cast<float>(s.rows) * s.rise;
  // The frame underneath: posts at the back every 4 m and a kick board at the front.
  for (int p = 0; p <= pieces; ++p) {
    const float zc = -length / 2 + static_cast<float>(p) * each;
    b.Box("StandPost", s.frame, {-depth, height / 2, zc}, {0.15f, height, 0.15f}, stand);
    b.Box("StandPost", s.frame, {-depth / 2, height / 4, zc}, {0.12f, height / 2, 0.12f}, stand);
  }
  b.Box("StandFront", s.frame, {0.05f, s.base / 2, 0}, {0.06f, s.base, length}, stand);
  if (s.back_wall)
    b.Box("StandBack", s.frame, {-depth - 0.1f, height / 2 + 0.5f, 0}, {0.15f, height + 1, length},
          stand);
  // A rail along the top row.
  b.Box("StandRail", b.k.steel, {-depth + 0.1f, height + 0.9f, 0}, {0.06f, 0.06f, length}, stand);
  if (s.roof) {
    const float roof_y = height + 4.5f;
    b.Box("StandRoof", b.k.roof, {-depth * 0.55f, roof_y, 0}, {depth * 1.15f, 0.25f, length},
          stand);
    for (int p = 0; p <= pieces; p += 2) {
      const float zc = -length / 2 + static_cast<float>(p) * each;
      b.Box("RoofColumn", b.k.steel, {-depth - 0.2f, roof_y / 2, zc}, {0.3f, roof_y, 0.3f}, stand);
    }
    b.Box("RoofFascia", b.k.paint_white, {0.1f, roof_y - 0.3f, 0}, {0.1f, 0.8f, length}, stand);
  }

  // Spectators: one row per step, walking the seats from one end of the stand to the other.
  GameObject* placer_object =
      Child(b.scene, "FanPlacer", *stand, {-s.run * 0.45f, s.base + 0.04f, length / 2 - 0.6f});
  auto* placer = placer_object->AddComponent<FanPlacer>();
  for (size_t v = 0; v < SpectatorMeshes().size(); ++v) {
    MeshRef mesh = SpectatorMeshes()[v];
    MaterialRef material = b.k.spectator;
    placer->fans.push_back(
        Template{"Fans/Spectator" + std::to_string(v), [mesh, material](Scene& scene) {
                   GameObject* fan = scene.CreateGameObject("Spectator");
                   fan->AddComponent<MeshRenderer>(mesh, material);
                   return fan;
                 }});
  }
  placer->placement_chance = s.fill;
  placer->num_rows = s.rows;
  placer->num_per_row = static_cast<int>(length - 1.2f);
  placer->next_row_diff = {-s.run, s.rise, 0};
  return stand;
}

// ---------------------------------------------------------------- grounds dressing --

void BuildLightPole(Build& b, Vector3 at, float height, float facing, bool tower) {
  if (tower) {
    AddFloodlight(b, {at.x, height, at.z}, 50, 3.8f);
    // A tapering steel mast with a frame of lamps near the top, turned to the lane.
    b.Mesh("TowerMast", Meshes::Cone(), b.k.steel, {at.x, height / 2, at.z}, {1.6f, height, 1.6f});
    GameObject* head = Child(b.scene, "TowerHead", b.root, {at.x, height, at.z}, facing);
    b.Box("TowerFrame", b.k.steel, {0, 0, 0}, {4.6f, 2.6f, 0.2f}, head);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c)
        b.Box("TowerLamp", b.k.lamp, {-1.8f + 0.9f * c, -0.85f + 0.85f * r, 0.2f},
              {0.7f, 0.6f, 0.15f}, head, 0, false);
    return;
  }
  b.Cylinder("LightPole", b.k.wood_dark, {at.x, height / 2, at.z}, {0.3f, height, 0.3f});
  GameObject* head = Child(b.scene, "PoleHead", b.root, {at.x, height - 0.4f, at.z}, facing);
  b.Box("PoleArm", b.k.steel, {0, 0, 0.3f}, {1.8f, 0.1f, 0.1f}, head);
  for (float s : {-0.6f, 0.6f})
    b.Box("PoleLamp", b.k.lamp, {s, 0, 0.45f}, {0.5f, 0.4f, 0.15f}, head, 0, false);
  const float lamp_x = at.x + (at.x > 0 ? -0.45f : 0.45f);
  AddFloodlight(b, {lamp_x, height - 0.4f, at.z}, 80, 2.7f);
}

// Post-and-rail fencing along a path of corners.
void BuildFence(Build& b, const std::vector<Vector3>& corners, bool chain_link) {
  for (size_t i = 0; i + 1 < corners.size(); ++i) {
    const Vector3 a = corners[i], c = corners[i + 1];
    const Vector3 d = c - a;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    const int posts = std::max(1, static_cast<int>(length / 3));
    for (int p = 0; p <= posts; ++p) {
      const Vector3 at = a + d * (static_cast<float>(p) / static_cast<float>(posts));
      if (chain_link)
        b.Cylinder("FencePost", b.k.steel, {at.x, 0.9f, at.z}, {0.07f, 1.8f, 0.07f});
      else
        b.Box("FencePost", b.k.wood_dark, {at.x, 0.6f, at.z}, {0.14f, 1.2f, 0.14f});
    }
    if (chain_link) {
      b.Run("FenceRail", b.k.steel, {a.x, 1.78f, a.z}, {c.x, 1.78f, c.z}, {0.05f, 0.05f}, 3);
      b.Run("FenceMesh", b.k.aluminium, {a.x, 0.9f, a.z}, {c.x, 0.9f, c.z}, {0.02f, 1.7f}, 3,
            nullptr, false);
    } else {
      for (float y : {0.45f, 1.0f})
        b.Run("FenceRail", b.k.wood, {a.x, y, a.z}, {c.x, y, c.z}, {0.06f, 0.14f}, 3);
    }
  }
}

// A peaked vendor tent: four poles, a square canopy and a striped valance.
void BuildTent(Build& b, Vector3 at, float size, const MaterialRef& canvas, float yaw) {
  GameObject* tent = Child(b.scene, "Tent", b.root, at, yaw);
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f})
      b.Cylinder("TentPole", b.k.steel, {sx * size * 0.48f, 1.25f, sz * size * 0.48f},
                 {0.08f, 2.5f, 0.08f}, tent);
  GameObject* roof = b.Mesh("TentRoof", Meshes::Cone(), canvas, {0, 3.1f, 0},
                            {size * 1.42f, 1.3f, size * 1.42f}, tent);
  roof->transform().SetLocalEulerAngles({0, 45, 0});
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * 90;
    GameObject* side = Child(b.scene, "TentSide", *tent, {0, 0, 0}, a);
    b.Box("TentValance", i % 2 ? b.k.canvas_white : canvas, {0, 2.3f, size * 0.5f},
          {size, 0.4f, 0.03f}, side);
  }
  b.Box("TentCounter", b.k.paint_white, {0, 0.5f, size * 0.35f}, {size * 0.8f, 1, 0.4f}, tent);
}

// The fairground wheel: two rims of spokes about a hub on an A-frame, twelve gondolas kept
// level by FerrisWheel. It stands side-on to the lane so its face shows from the stands.
void BuildFerrisWheel(Build& b, Vector3 at, float radius, float yaw) {
  GameObject* base = Child(b.scene, "FerrisWheelStand", b.root, at, yaw);
  const float hub = radius + 2.5f;
  for (float sz : {-1.6f, 1.6f}) {
    for (float sx : {-1.0f, 1.0f}) {
      GameObject* leg = b.Box("FerrisLeg", b.k.paint_white, {sx * radius * 0.3f, hub / 2, sz},
                              {0.35f, hub * 1.05f, 0.35f}, base);
      leg->transform().SetLocalEulerAngles({0, 0, -sx * 16});
    }
  }
  b.Box("FerrisBooth", b.k.canvas_red, {0, 1.2f, 3.5f}, {3, 2.4f, 2}, base);
  GameObject* wheel = Child(b.scene, "FerrisWheel", *base, {0, hub, 0});
  auto* ferris = wheel->AddComponent<FerrisWheel>();
  ferris->wheel = wheel;
  b.Mesh("FerrisHub", Meshes::Cylinder(), b.k.steel, {0, 0, 0}, {1.2f, 3.6f, 1.2f}, wheel)
      ->transform()
      .SetLocalEulerAngles({90, 0, 0});
  constexpr int kSpokes = 16;
  for (float sz : {-1.2f, 1.2f}) {
    for (int i = 0; i < kSpokes; ++i) {
      const float a = 360.0f * static_cast<float>(i) / kSpokes;
      GameObject* spoke = b.Box("FerrisSpoke", b.k.paint_white, {0, 0, sz},
                                {0.12f, radius * 2, 0.12f}, wheel, 0, false);
      spoke->transform().SetLocalEulerAngles({0, 0, a / 2});
      const float ar = a * kPi / 180;
      const float chord = 2 * radius * std::sin(kPi / kSpokes);
      GameObject* rim = b.Box("FerrisRim", b.k.paint_red,
                              {radius * std::cos(ar + kPi / kSpokes) * 0.99f,
                               radius * std::sin(ar + kPi / kSpokes) * 0.99f, sz},
                              {0.25f, chord * 1.05f, 0.25f}, wheel, 0, false);
      rim->transform().SetLocalEulerAngles({0, 0, a + 180.0f / kSpokes});
    }
  }
  constexpr int kSeats = 12;
  const MaterialRef* colours[] = {&b.k.paint_yellow, &b.k.paint_blue, &b.k.paint_green,
                                  &b.k.paint_red};
  for (int i = 0; i < kSeats; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / kSeats;
    GameObject* seat =
        Child(b.scene, "Gondola", *wheel, {radius * std::cos(a), radius * std::sin(a), 0});
    b.Box("GondolaHanger", b.k.steel, {0, -0.5f, 0}, {0.08f, 1.0f, 0.08f}, seat, 0, false);
    b.Box("GondolaCar", *colours[i % 4], {0, -1.3f, 0}, {1.3f, 0.9f, 1.6f}, seat);
    b.Box("GondolaRoof", *colours[i % 4], {0, -0.75f, 0}, {1.4f, 0.1f, 1.7f}, seat, 0, false);
    ferris->seats.emplace_back(seat);
  }
}

// A fairground swing ride: a mast whose crown turns (`rotate`), chairs hanging from it.
void BuildSwingRide(Build& b, Vector3 at) {
  b.Cylinder("SwingMast", b.k.paint_white, {at.x, 4.5f, at.z}, {0.6f, 9, 0.6f});
  GameObject* crown = Child(b.scene, "SwingCrown", b.root, {at.x, 8.8f, at.z});
  crown->AddComponent<rotate>();
  b.Mesh("SwingCanopy", Meshes::Cone(), b.k.canvas_red, {0, 0.8f, 0}, {7, 1.6f, 7}, crown);
  for (int i = 0; i < 10; ++i) {
    const float a = 36.0f * static_cast<float>(i);
    GameObject* arm = Child(b.scene, "SwingArm", *crown, {0, 0, 0}, a);
    GameObject* chain =
        b.Box("SwingChain", b.k.steel, {0, -2.2f, 3.6f}, {0.04f, 4.4f, 0.04f}, arm, 0, false);
    chain->transform().SetLocalEulerAngles({-18, 0, 0});
    b.Box("SwingChair", i % 2 ? b.k.paint_yellow : b.k.paint_blue, {0, -4.2f, 4.3f},
          {0.5f, 0.15f, 0.5f}, arm);
  }
}

// The announcer's stand by the start line: a booth on stilts with a turning sponsor sign.
void BuildAnnouncerStand(Build& b, Vector3 at, float facing) {
  GameObject* stand = Child(b.scene, "AnnouncerStand", b.root, at, facing);
  for (float sx : {-1.2f, 1.2f})
    for (float sz : {-1.2f, 1.2f})
      b.Box("BoothLeg", b.k.wood_dark, {sx, 1.8f, sz}, {0.2f, 3.6f, 0.2f}, stand);
  b.Box("BoothFloor", b.k.wood, {0, 3.65f, 0}, {2.8f, 0.15f, 2.8f}, stand);
  b.Box("Booth", b.k.paint_white, {0, 4.8f, 0}, {2.8f, 2.2f, 2.8f}, stand);
  b.Box("BoothWindow", b.k.glass, {1.41f, 5.0f, 0}, {0.04f, 0.9f, 2.2f}, stand, 0, false);
  b.Box("BoothRoof", b.k.paint_red, {0, 6.0f, 0}, {3.3f, 0.2f, 3.3f}, stand);
  GameObject* sign = Child(b.scene, "SponsorSign", *stand, {0, 6.9f, 0});
  sign->AddComponent<RotateObject>();
  b.Box("SignBoard", b.k.paint_yellow, {0, 0.4f, 0}, {2.4f, 0.9f, 0.08f}, sign);
  b.Box("SignBand", b.k.paint_blue, {0, 0.4f, 0}, {2.5f, 0.3f, 0.1f}, sign, 0, false);
}

// The scoreboard past the end of the lane: a black board of glowing digits on legs.
void BuildScoreboard(Build& b, Vector3 at, float width, float height_above) {
  GameObject* board = Child(b.scene, "Scoreboard", b.root, at, 180);
  for (float s : {-1.0f, 1.0f})
    b.Box("ScoreLeg", b.k.steel, {s * width * 0.4f, height_above / 2, 0.2f},
          {0.4f, height_above, 0.4f}, board);
  const float h = width * 0.35f;
  b.Box("ScoreFace", b.k.board, {0, height_above + h / 2, 0}, {width, h, 0.3f}, board);
  b.Box("ScoreTrim", b.k.paint_red, {0, height_above + h + 0.2f, 0}, {width + 0.3f, 0.4f, 0.35f},
        board);
  for (int i = 0; i < 5; ++i)
    b.Box("ScoreDigit", b.k.digit,
          {(-2 + static_cast<float>(i)) * width * 0.14f, height_above + h * 0.45f, 0.16f},
          {width * 0.1f, h * 0.45f, 0.02f}, board, 0, false);
}

// Haulers and trailers behind the pit spawn points.
void BuildPits(Build& b) {
  const VenueSpec& spec = b.spec;
  const float side = spec.pits[0].x < 0 ? -1.0f : 1.0f;
  const MaterialRef* paints[] = {&b.k.paint_white, &b.k.paint_red, &b.k.paint_blue};
  int n = 0;
  for (const Vector3& pit : spec.pits) {
    const float x = pit.x + side * 9;
    b.Box("Hauler", *paints[n % 3], {x, 2.0f, pit.z}, {2.6f, 3.4f, 13}, nullptr, 0);
    b.Box("HaulerStripe", b.k.board, {x - side * 1.31f, 2.0f, pit.z}, {0.02f, 0.4f, 12.5f});
    b.Box("HaulerCab", *paints[(n + 1) % 3], {x, 1.8f, pit.z + 8.2f}, {2.5f, 2.6f, 3});
    b.Box("HaulerGlass", b.k.glass, {x, 2.5f, pit.z + 9.72f}, {2.2f, 0.9f, 0.04f}, nullptr, 0,
          false);
    b.Box("PitCanopy", b.k.canvas_white, {x - side * 3.5f, 3.0f, pit.z}, {4.5f, 0.08f, 6});
    for (float dz : {-2.8f, 2.8f})
      b.Cylinder("CanopyPole", b.k.steel, {x - side * 5.6f, 1.5f, pit.z + dz}, {0.06f, 3, 0.06f});
    ++n;
  }
}

StandStyle StyleOf(const VenueStand& s, const Kit& k) {
  if (s.style == "wooden_bleachers")
    return {s.rows, 0.42f, 0.8f, k.wood, k.wood_dark, false, false, 0.5f, s.fill};
  if (s.style == "aluminium_bleachers")
    return {s.rows, 0.42f, 0.8f, k.aluminium, k.steel, false, true, 0.6f, s.fill};
  return {s.rows, 0.5f, 0.85f, s.red_seats ? k.seat_red : k.seat_blue, k.concrete, true,
          true,   1.6f, s.fill};
}

const MaterialRef& Canvas(const Kit& k, std::string_view name) {
  if (name == "red") return k.canvas_red;
  if (name == "blue") return k.canvas_blue;
  return k.canvas_white;
}

// The indoor arena's steel shell: walls and roof, drawn without shadows so the lamps' light
// reaches the floor.
void BuildArenaShell(Build& b, const VenueArena& a) {
  const float front = a.front_z, back = a.back_z, half = a.half_width;
  const float mid = (front + back) / 2, length = front - back;
  for (float s : {-1.0f, 1.0f})
    b.Box("WallMesh", b.k.roof, {s * (half + 0.5f), a.height / 2, mid}, {1, a.height, length},
          nullptr, 0, false);
  b.Box("WallMesh", b.k.roof, {0, a.height / 2, front + 0.5f}, {2 * half + 2, a.height, 1}, nullptr,
        0, false);
  b.Box("WallMesh", b.k.roof, {0, a.height / 2, back - 0.5f}, {2 * half + 2, a.height, 1}, nullptr,
        0, false);
  b.Box("RoofMesh", b.k.roof, {0, a.height + 0.5f, mid}, {2 * half + 2, 1, length}, nullptr, 0,
        false);
}

// Under the arena's roof: trusses every 12 m with banks of lamps, the exhaust duct along the
// lane (a drop at the start end) and a scoreboard hung over the middle of the lane.
void BuildArenaRigging(Build& b, const VenueArena& a) {
  const float lane = b.spec.lane_length;
  for (float z = a.back_z + 10; z < a.front_z; z += 12) {
    b.Box("Truss", b.k.steel, {0, a.height - 1.2f, z}, {2 * a.half_width, 0.3f, 0.3f}, nullptr, 0,
          false);
    b.Box("Truss", b.k.steel, {0, a.height - 0.3f, z}, {2 * a.half_width, 0.3f, 0.3f}, nullptr, 0,
          false);
    for (float x : {-9.0f, -3.0f, 3.0f, 9.0f}) {
      b.Box("LampHanger", b.k.steel, {x, a.height - 2.2f, z}, {0.05f, 2, 0.05f}, nullptr, 0, false);
      b.Box("ArenaLamp", b.k.lamp, {x, a.height - 3.3f, z}, {1.4f, 0.3f, 1.4f}, nullptr, 0, false);
    }
  }
  for (float z = -20; z < lane + 10; z += 8)
    b.Mesh("ExhaustDuct", Meshes::Cylinder(), b.k.aluminium, {0, a.height - 4.5f, z + 4},
           {1.2f, 8.05f, 1.2f}, nullptr, 0, false)
        ->transform()
        .SetLocalEulerAngles({90, 0, 0});
  b.Box("HungBoard", b.k.board, {0, a.height - 6, lane * 0.45f}, {8, 3, 8}, nullptr, 0, false);
  for (float s : {-1.0f, 1.0f})
    b.Box("HungDigits", b.k.digit, {s * 4.02f, a.height - 6, lane * 0.45f}, {0.02f, 1.4f, 6},
          nullptr, 0, false);
}

}  // namespace fp::venue
