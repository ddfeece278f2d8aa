/*
 * Builds scenes for viewing vehicle models outside of play. RegisterVehicleGallery walks the
 * catalogue and registers builders by scene name; when a builder runs, it lays out a yard, places
 * exhibits and adds a camera. An exhibit is instantiated from its resource if that can be had, and
 * otherwise put together by BuildModelSample from a table of typical wheel and mounting positions.
 * Vehicles stand on y = 0 throughout: the ground's top, the hub heights and the placing all rely
 * on it.
 */
#include "content/vehicle_model_gallery.h"

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"
#include "game/career/scene_controller.h"
#include "game/presentation/dashboard.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace fp {
namespace {

// Wheels and driver of a typical vehicle of a class, m in the body's frame.
struct SampleGeometry {
  // Compared exactly with the catalogue's class name, so a spelling that differs falls back to the
  // first sample.
  const char* class_name;
  ModelStyle style;
  float zf, rf, wf, xf;  // front hub, tyre radius, width, half track
  // The same four measures for the rear; zr is negative because the rear hubs lie behind the
  // body's origin.
  float zr, rr, wr, xr;
  Vector3 driver;
  Vector3 chain;
  // May be empty; the sample then gets no exhaust points.
  std::vector<Vector3> exhausts;
};

// Built on the first call and kept, so references into it stay valid. The entries are filled by
// position, which ties their order of values to the order of the struct's fields. The first entry
// doubles as the fallback of SampleFor.
const std::vector<SampleGeometry>& Samples() {
  static const std::vector<SampleGeometry> samples = {
      {"Work Stock Truck",
       ModelStyle::pickup,
       1.8f,
       0.55f,
       0.34f,
       0.86f,
       -1.75f,
       0.55f,
       0.34f,
       0.86f,
       {-0.4f, 1.55f, 0.2f},
       {0, 0.7f, -3.0f},
       {}},
      {"Super Stock Truck",
       ModelStyle::pickup,
       1.8f,
       0.58f,
       0.38f,
       0.88f,
       -1.75f,
       0.58f,
       0.38f,
       0.88f,
       {-0.4f, 1.6f, 0.2f},
       {0, 0.7f, -3.0f},
       {{-0.3f, 2.3f, 1.3f}, {0.3f, 2.3f, 1.3f}}},
      {"TWD Truck",
       ModelStyle::classic_pickup,
       1.6f,
       0.38f,
       0.22f,
       0.78f,
       -1.3f,
       0.8f,
       0.6f,
       0.98f,
       {-0.35f, 1.7f, -0.1f},
       {0, 0.7f, -2.6f},
       {}},
      {"Super Modified FWD Truck",
       ModelStyle::classic_pickup,
       1.7f,
       0.72f,
       0.5f,
       0.98f,
       -1.6f,
       0.72f,
       0.5f,
       0.98f,
       {-0.35f, 1.95f, -0.1f},
       {0, 0.8f, -2.9f},
       {}},
      {"Super Semi",
       ModelStyle::semi,
       2.9f,
       0.55f,
       0.32f,
       1.02f,
       -1.7f,
       0.6f,
       0.66f,
       0.95f,
       {-0.5f, 2.3f, 1.1f},
       {0, 0.8f, -3.2f},
       {{-1.15f, 3.9f, 0.1f}, {1.15f, 3.9f, 0.1f}}},
      {"Super Farm",
       ModelStyle::farm_tractor,
       1.7f,
       0.5f,
       0.3f,
       0.85f,
       -0.9f,
       0.85f,
       0.6f,
       1.05f,
       {0, 2.15f, -0.95f},
       {0, 0.65f, -1.9f},
       {{0, 2.5f, 1.2f}}},
      {"Pro Stock",
       ModelStyle::pro_stock,
       2.1f,
       0.55f,
       0.3f,
       0.9f,
       -1.0f,
       1.0f,
       0.75f,
       1.15f,
       {0, 2.3f, -1.05f},
       {0, 0.7f, -2.2f},
       {{-0.3f, 2.9f, 0.6f}, {0.3f, 2.9f, 0.6f}, {0, 2.95f, 1.2f}}},
      {"Super Stock",
       ModelStyle::super_stock,
       2.2f,
       0.55f,
       0.3f,
       0.9f,
       -1.0f,
       1.02f,
       0.78f,
       1.18f,
       {0, 2.3f, -1.05f},
       {0, 0.7f, -2.2f},
       {{-0.25f, 2.95f, 0.5f}, {0.25f, 2.95f, 0.5f}}},
      {"Limited Modified",
       ModelStyle::modified,
       2.7f,
       0.45f,
       0.26f,
       0.85f,
       -1.0f,
       0.9f,
       0.7f,
       1.1f,
       {0, 1.85f, -1.1f},
       {0, 0.65f, -2.1f},
       {}},
      {"Mini Modified",
       ModelStyle::mini_modified,
       1.9f,
       0.35f,
       0.2f,
       0.62f,
       -0.6f,
       0.65f,
       0.5f,
       0.8f,
       {0, 1.45f, -0.75f},
       {0, 0.5f, -1.4f},
       {}},
      {"Unlimited Modified",
       ModelStyle::modified,
       4.2f,
       0.45f,
       0.26f,
       0.9f,
       -1.0f,
       0.95f,
       0.76f,
       1.15f,
       {0, 1.9f, -1.1f},
       {0, 0.65f, -2.2f},
       {}},
      {"Garden",
       ModelStyle::garden,
       0.9f,
       0.22f,
       0.14f,
       0.4f,
       -0.25f,
       0.42f,
       0.3f,
       0.52f,
       {0, 1.05f, -0.35f},
       {0, 0.35f, -0.8f},
       {{0.12f, 0.95f, 0.55f}}},
  };
  return samples;
}

// A class without an entry gets the first sample, the Work Stock Truck, so callers need no check
// for a missing one.
const SampleGeometry& SampleFor(std::string_view class_name) {
  for (const SampleGeometry& s : Samples())
    if (class_name == s.class_name) return s;
  return Samples().front();
}

// "Trucks/super_semi/" gives "super_semi".
std::string FolderName(std::string_view folder) {
  // Without a slash, find gives npos, and npos + 1 wraps to 0, so the whole name is kept. Only the
  // first part is cut off: "a/b/c/" gives "b/c".
  std::string name(folder.substr(folder.find('/') + 1));
  if (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// An empty object that marks a place. The position is local to the parent, which may be the
// vehicle itself or its frame, as in BuildModelSample.
GameObject* Point(Scene& scene, GameObject& car, const char* name, Vector3 at) {
  GameObject* object = scene.CreateGameObject(name, &car.transform());
  object->transform().SetLocalPosition(at);
  return object;
}

// The look of a catalogue vehicle when its description cannot be read.
VehicleModelSpec SampleSpec(const CatalogueVehicle& vehicle) {
  // Whatever is not set here keeps the defaults of the spec, so a sample shows its class's
  // silhouette but none of the vehicle's own details.
  VehicleModelSpec spec;
  const SampleGeometry& g = SampleFor(vehicle.class_name);
  spec.kind = g.style;
  spec.style = ModelStyleName(g.style);
  spec.display_name = std::string(vehicle.id);
  return spec;
}

void BuildYard(Scene& scene, float width, float depth) {
  GameObject* sun_object = scene.CreateGameObject("Sun");
  auto* sun = sun_object->AddComponent<Light>();
  RenderSettings& rs = RenderSettings::Of(scene);
  rs.ApplySky(Skies::Day(0), sun);
  // The angles, brightness and ambient light are set after ApplySky, which is handed the same
  // light, so these values are the ones that stand.
  sun_object->transform().SetEulerAngles({40, 150, 0});
  sun->intensity = 1.35f;
  rs.ambientLight = {0.45f, 0.48f, 0.56f, 1};
  MaterialRef ground = MakeLitMaterial("GalleryConcrete", {0.62f, 0.62f, 0.6f, 1});
  ground->smoothness = 0.15f;
  // The slab is 0.1 thick and centred at -0.05, which puts its top at y = 0. The extra 30 m leaves
  // a margin of 15 m on every side of the given area.
  CreateMeshObject(scene, "Ground", Meshes::Box(), ground, {0, -0.05f, 0},
                   {width + 30, 0.1f, depth + 30});
}

void PlaceCamera(Scene& scene, Vector3 at, Vector3 look, float fov) {
  GameObject* camera_object = scene.CreateGameObject("MainCamera");
  camera_object->SetTag("MainCamera");
  // The position has to be set before LookAt, since the direction to the target depends on it.
  camera_object->transform().SetPosition(at);
  camera_object->transform().LookAt(look);
  auto* camera = camera_object->AddComponent<Camera>();
  camera->fieldOfView = fov;
  camera->nearClipPlane = 0.3f;
  camera->farClipPlane = 400;
}

// The vehicle from its description, held still; a sample where there is none.
GameObject* Exhibit(Scene& scene, const CatalogueVehicle& vehicle) {
  // Folder and id are joined without a separator, so the folder has to end in a slash.
  const std::string path = std::string(vehicle.folder) + std::string(vehicle.id);
  GameObject* car = nullptr;
  if (Resources::Exists(path)) car = Instantiate(Resources::Load(path));
  if (car) {
    // A kinematic body is not moved by gravity or contacts, so the vehicle stays where Show puts
    // it.
    if (auto* body = car->GetComponent<Rigidbody>()) body->SetKinematic(true);
    for (DashBoard* dash : car->GetComponentsInChildren<DashBoard>(true))
      dash->showGUIDashboard = false;
    return car;
  }
  return BuildModelSample(scene, vehicle.id, vehicle.class_name, SampleSpec(vehicle));
}

void Show(GameObject& car, Vector3 at, float yaw) {
  car.transform().SetPosition(at);
  car.transform().SetEulerAngles({0, yaw, 0});
}

// Every vehicle of one folder side by side, in three-quarter front view or
// from the side, where the silhouettes show best.
void BuildClassRow(Scene& scene, std::string_view folder, bool side) {
  // Pointers into the catalogue itself, which is why the loop takes its entries by reference.
  std::vector<const CatalogueVehicle*> row;
  for (const CatalogueVehicle& v : kVehicleCatalogue)
    if (!v.folder.empty() && FolderName(v.folder) == folder) row.push_back(&v);
  const bool big = folder == "super_semi" || folder == "unlimited_modified";
  const bool small = folder == "garden" || folder == "mini_modified";
  // Metres from one vehicle's middle to the next.
  const float spacing = small ? 3.2f : (big ? 5.5f : 4.6f);
  const float width = spacing * static_cast<float>(row.size());
  BuildYard(scene, width, 20);
  for (size_t i = 0; i < row.size(); ++i) {
    GameObject* car = Exhibit(scene, *row[i]);
    // Centres the row on the origin: three vehicles 4.6 apart get -4.6, 0 and 4.6. The subtraction
    // from the unsigned size is sound here because the loop body runs only when the row has a
    // vehicle.
    const float offset = (static_cast<float>(i) - (row.size() - 1) * 0.5f) * spacing;
    // The side view lines the vehicles up nose to tail along z, with wider gaps because they are
    // longer than they are wide. The other view sets them abreast along x and turns them.
    if (side)
      Show(*car, {0, 0, offset * (big ? 1.9f : 1.7f)}, 0);
    else
      Show(*car, {offset, 0, 0}, -35);
  }
  // The camera moves back with the row but keeps a least distance for short ones: four vehicles at
  // 4.6 are 18.4 wide and give 13.8, while two small ones at 3.2 give 4.8 and are raised to 7.
  const float back = std::max(small ? 7.0f : 12.0f, width * (big ? 0.85f : 0.75f));
  // From the side, far enough back for the whole row to fill the picture's width.
  const float span = spacing * (big ? 1.9f : 1.7f) * static_cast<float>(row.size());
  if (side)
    PlaceCamera(scene, {-span * 0.72f, span * 0.1f, 0}, {0, small ? 0.4f : 1.0f, 0}, 40);
  else
    PlaceCamera(scene, {-back * 0.35f, back * 0.32f, back}, {0, small ? 0.5f : 1.1f, 0}, 50);
}

// The first vehicle of every class: four to a row, three rows.
void BuildAllClasses(Scene& scene) {
  BuildYard(scene, 30, 30);
  std::vector<std::string_view> seen;
  int n = 0;
  for (const CatalogueVehicle& v : kVehicleCatalogue) {
    // The catalogue's order decides which vehicle stands for its class; entries without a folder
    // are passed over and do not mark their class as seen.
    if (v.folder.empty() || std::find(seen.begin(), seen.end(), v.class_name) != seen.end())
      continue;
    seen.push_back(v.class_name);
    GameObject* car = Exhibit(scene, v);
    // Fills the grid from the front row backwards, with columns at x = -9, -3, 3 and 9. The sixth
    // vehicle, n = 5, gets column 1 and row 1, so it stands at x = -3, z = -7.
    const int col = n % 4, row = n / 4;
    Show(*car, {(static_cast<float>(col) - 1.5f) * 6.0f, 0, -static_cast<float>(row) * 7.0f}, -30);
    ++n;
  }
  PlaceCamera(scene, {-7, 12, 16}, {0, 0.5f, -6.5f}, 55);
}

}  // namespace

// Creates the marker objects a model hangs on, records them with their measures in a rig, and lets
// BuildVehicleModel dress them. The class name picks the measures and the spec the looks; the two
// are not checked against each other.
GameObject* BuildModelSample(Scene& scene, std::string_view id, std::string_view class_name,
                             const VehicleModelSpec& spec) {
  const SampleGeometry& g = SampleFor(class_name);
  GameObject* car = scene.CreateGameObject(std::string(id));
  VehicleModelRig rig;
  // Twin rear tyres are recognised by this word in the id, with the same capitals; semis get them
  // by style.
  const bool dually = id.find("Dually") != std::string_view::npos;
  const bool wheelie = g.style != ModelStyle::pickup && g.style != ModelStyle::classic_pickup &&
                       g.style != ModelStyle::semi && g.style != ModelStyle::cabover &&
                       g.style != ModelStyle::tbucket;
  // Driver, engine and exhausts hang on the frame, whereas the wheels and chain hang on the
  // vehicle, so turning the frame leaves those in place.
  GameObject* frame = Point(scene, *car, "Frame", {0, 0, 0});
  rig.frame = frame;
  for (const bool front : {true, false}) {
    for (const float s : {-1.0f, 1.0f}) {
      const float r = front ? g.rf : g.rr;
      const float z = front ? g.zf : g.zr;
      float x = front ? g.xf : g.xr;
      float w = front ? g.wf : g.wr;
      const bool dual = !front && (dually || g.style == ModelStyle::semi);
      // A twin pair is handled as one wider wheel set further out: for the Super Semi the width
      // 0.66 becomes 1.122 and the offset 0.95 becomes 1.03.
      if (dual) w *= 1.7f, x += 0.08f;
      // The hub's height equals the tyre's radius, so the tyre touches y = 0.
      GameObject* wheel = Point(scene, *car, front ? "WheelFront" : "WheelRear", {s * x, r, z});
      // This reference holds only until the next emplace_back, so it must not be kept beyond this
      // pass of the loop.
      VehicleModelRig::WheelModel& m = rig.wheels.emplace_back();
      m.model = scene.CreateGameObject("Tyre", &wheel->transform());
      // A second front wheel point at the same place, but carried by the frame instead of the
      // vehicle.
      if (front && wheelie) m.fake = Point(scene, *frame, "FakeWheel", {s * x, r, z});
      m.radius = r;
      m.rim_radius = r * 0.6f;
      m.width = w;
      m.front = front;
      m.dual = dual;
    }
  }
  rig.body_center = {0, g.rr + 0.2f, (g.zf + g.zr) * 0.5f};
  // The length runs from the front of the front tyres to the back of the rear ones: for Garden 0.9
  // + 0.25 + 0.22 + 0.42 = 1.79.
  rig.body_size = {2 * g.xr, 1, g.zf - g.zr + g.rf + g.rr};
  rig.driver = Point(scene, *frame, "Driver", g.driver);
  rig.chain = Point(scene, *car, "Chain", g.chain);
  // Half a turn about y makes the chain point's forward axis face backwards.
  rig.chain->transform().SetLocalEulerAngles({0, 180, 0});
  rig.engine = Point(scene, *frame, "Engine", {0, 1, g.zf});
  for (const Vector3& e : g.exhausts) rig.exhausts.push_back(Point(scene, *frame, "Exhaust", e));
  // Comes last because it is given the finished rig.
  BuildVehicleModel(scene, *car, spec, rig);
  return car;
}

void RegisterVehicleGallery() {
  SceneManager::Register("VehicleGallery", BuildAllClasses);
  std::vector<std::string> folders;
  for (const CatalogueVehicle& v : kVehicleCatalogue) {
    if (v.folder.empty()) continue;
    const std::string folder = FolderName(v.folder);
    // Many vehicles share a folder; this keeps one entry per folder, in catalogue order, so no
    // scene name is registered twice.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  // Two scenes per folder. The builders capture the folder's name by value, because this list is
  // gone by the time a scene is built.
  for (const std::string& folder : folders)
    for (const bool side : {false, true})
      SceneManager::Register((side ? "VehicleGallerySide_" : "VehicleGallery_") + folder,
                             [folder, side](Scene& scene) { BuildClassRow(scene, folder, side); });
}

}  // namespace fp
