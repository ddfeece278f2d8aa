/*
 * Drives a vehicle's instruments from its drivetrain, both as images drawn on the screen and as
 * needles and texts on the vehicle itself. PullGauges eases the pull screen's needles in Update,
 * while DashBoard works in the GUI pass: it reads the drivetrain once, then hands the resulting
 * angles and texts to the screen gauges and to the on-board instruments. On-board texts go through
 * TextMesh, which projects its object's position to the screen and draws there.
 * PullScreenDashboard decides each frame whether the screen part is drawn, by setting
 * showGUIDashboard; the on-board part runs either way.
 */
#include "game/presentation/dashboard.h"

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

constexpr float kBoxSize = 50;        // px, the gear and digital speed boxes
constexpr float kRightBoxShift = 25;  // px from the right edge of a right-docked box
constexpr float kPedalWidth = 10;     // px
// Counted from left edge to left edge, so bars 10 px wide stand 2 px apart.
constexpr float kPedalGap = 12;       // px between pedal bars
// Floor in degrees per km/h. The setting's default of 0 ends up here, so 100 km/h turns the needle
// 50 degrees.
constexpr float kMinSpeedoFactor = 0.5f;

// q and -q are the same rotation, so flipping b when the dot product is negative changes only the
// path taken. A straight blend of two unit quaternions is shorter than one unit, hence the
// normalising.
Quaternion Nlerp(Quaternion a, Quaternion b, float t) {
  if (glm::dot(a, b) < 0) b = -b;  // the short way round
  return glm::normalize(a * (1 - t) + b * t);
}

void DrawImage(Rect rect, const TextureRef& image) {
  if (image) GUI::DrawTexture(rect, *image);
}

}  // namespace

// ---- The pull screen's gauges

Quaternion GaugeTarget(float value, float full_scale) {
  // The scale is linear from zero: 4500 rpm on a 9000 gauge gives -135 degrees. full_scale must
  // not be zero, since it divides.
  return EulerToQuaternion({0, 0, kGaugeSweep * value / full_scale});
}

Quaternion EaseNeedle(Quaternion current, float value, float full_scale) {
  return Nlerp(current, GaugeTarget(value, full_scale), kNeedleEasing);
}

// A controller set beforehand wins, then one on this object, then the tagged one.
void PullGauges::Start() {
  if (!controller) controller = GetComponent<Controller>();
  if (!controller)
    if (GameObject* object = GameObject::FindWithTag("Controller"))
      controller = object->GetComponent<Controller>();
}

void PullGauges::Update() {
  if (!controller || !controller->dt) return;
  const Controller& c = *controller;
  const Drivetrain& dt = *c.dt;
  const auto ease = [](const Ref<GameObject>& needle, float value, float full_scale) {
    if (!needle) return;
    // The needle's own local rotation holds the easing state; nothing else is remembered between
    // frames.
    Transform& t = needle->transform();
    // A needle on a dial follows the dial's scale, which the cluster fits to the vehicle.
    if (const Transform* parent = t.parent())
      if (const auto* dial = parent->gameObject().GetComponent<UIDial>())
        if (dial->fullScale > 0) full_scale = dial->fullScale;
    // The dial's scale is settled by now, so the same value turns a needle further on a dial with
    // a smaller fullScale.
    t.SetLocalRotation(EaseNeedle(t.localRotation(), value, full_scale));
  };
  ease(c.rpm_needle, dt.rpm, kRpmGaugeFull);
  // The magnitude is taken so that reversing reads like driving forward: 15 mph either way is half
  // scale.
  ease(c.mph_needle, std::abs(dt.velo * kMphPerMetrePerSecond), kMphGaugeFull);
  ease(c.temp_needle, dt.engine_temp, kTempGaugeFull);
  ease(c.boost_needle, dt.turbo_psi, kBoostGaugeFull);
}

// ---- On-board texts

void TextMesh::OnGUI() {
  if (text.empty()) return;
  const Camera* camera = Camera::Rendering();
  if (!camera) return;
  const Vector3 at = camera->WorldToScreenPoint(transform().position());
  // at.z is the depth from the camera, so this drops texts behind it or nearer than the near
  // plane, as well as those too far off to read.
  if (at.z <= camera->nearClipPlane || at.z > visibleDistance) return;
  // Nearer reads larger, as a display on the dash would.
  TextStyle scaled = style;
  // Style size holds at 1.5 m. A size of 22 becomes 33 at 1 m, stops growing at 0.5 m (66) and
  // stops shrinking at 3 m (11).
  scaled.size = style.size * std::clamp(1.5f / at.z, 0.5f, 3.0f);
  const float w = scaled.size * 4, h = scaled.size * 1.4f;
  GUI::depth = depth;
  GUI::Label({at.x - w / 2, at.y - h / 2, w, h}, text, scaled);
}

// ---- DashBoard

void PullScreenDashboard::Start() {
  if (controller) return;
  if (GameObject* object = GameObject::FindWithTag("Controller"))
    controller = object->GetComponent<Controller>();
}

// A missing object counts as not shown: without a pulling interface the answer is false, while a
// missing results menu, pedal or message blocks nothing.
bool ScreenDashboardFits(const Controller& c) {
  const auto shown = [](const GameObject* object) { return object && object->activeInHierarchy(); };
  if (!shown(c.pulling_interface.get()) || shown(c.pull_results_menu.get())) return false;
  // A pull screen with its own cluster shows one set of instruments, not two.
  if (c.rpm_needle && c.rpm_needle->GetComponent<UINeedle>()) return false;
  // The touch pedals stand at the screen's edges over the dashboard's corner, and
  // the end-of-pull message lies across its top.
  for (const UIWidget* widget : {static_cast<const UIWidget*>(c.clutch_slider.get()),
                                 static_cast<const UIWidget*>(c.throttle_slider.get()),
                                 static_cast<const UIWidget*>(c.message_label.get())})
    if (widget && shown(&widget->gameObject())) return false;
  return true;
}

void PullScreenDashboard::Update() {
  auto* dash = GetComponent<DashBoard>();
  // Without a pulling interface ScreenDashboardFits would answer false and hide the dashboard, so
  // this leaves before asking.
  if (!dash || !controller || !controller->pulling_interface) return;
  dash->showGUIDashboard = ScreenDashboardFits(*controller);
}

// Gears are numbered from neutral's index: with neutral at 1, gear 0 reads "R", 1 reads "H" and 3
// reads "2".
std::string GearText(int gear, int neutral) {
  if (gear < neutral) return "R";
  if (gear == neutral) return "H";
  return std::to_string(gear - neutral);
}

std::string DigitalSpeedText(float speed) {
  return FormatF0(speed);
}

void DashBoard::Start() {
  // Only the direct parent is searched, and only when no drivetrain was set.
  if (!drivetrain)
    if (const Transform* parent = transform().parent())
      drivetrain = parent->gameObject().GetComponent<Drivetrain>();
  if (digitalSpeedoOnBoard) textMeshSpeed = digitalSpeedoOnBoard->GetComponent<TextMesh>();
  if (digitalGearOnBoard) textMeshGear = digitalGearOnBoard->GetComponent<TextMesh>();
  // The unit is turned into a factor once here; changing digitalSpeedoUnit later does not alter
  // the digital reading by itself.
  factor = digitalSpeedoUnit == Unit::Mph ? kMphPerMetrePerSecond : kKmhPerMetrePerSecond;
}

// Without a drivetrain the speeds read zero, but both needle angles keep their last values.
void DashBoard::ReadInstruments() {
  const Drivetrain* dt = drivetrain.get();
  const float v = !dt                                             ? 0
                  : speedoMeterType == SpeedoMeterType::RigidBody ? dt->velo
                                                                  : dt->wheelTireVelo;
  absVelo = std::abs(v);
  speedoMeterVelo = absVelo * kKmhPerMetrePerSecond;  // the needle always works in km/h
  digitalSpeedoVelo = absVelo * factor;
  if (RPMFactor < 0) RPMFactor = 0;
  // RPMFactor is per 10 rpm, hence the division: at a factor of 0.3, 3000 rpm adds 90 degrees to
  // the rest angle.
  if (dt) actualtachoMeterNeedleAngle = tachoMeterNeedleAngle + dt->rpm * RPMFactor / 10;
  // The floor has to be applied before the angle is worked out, or a factor of 0 would leave the
  // needle at rest in this pass.
  if (speedoMeterFactor < kMinSpeedoFactor) speedoMeterFactor = kMinSpeedoFactor;
  if (dt)
    actualspeedoMeterNeedleAngle = speedoMeterVelo * speedoMeterFactor + speedoMeterNeedleAngle;
}

// Order of work in each GUI pass: read the instruments and correct the factors,
// draw the screen gauges when shown, then move the on-board instruments.
void DashBoard::OnGUI() {
  ReadInstruments();
  GUI::depth = depth;
  const Drivetrain* dt = drivetrain.get();
  const std::string gear_text = dt ? GearText(dt->gear, dt->neutral) : "";
  const std::string speed_text = DigitalSpeedText(digitalSpeedoVelo);
  drewScreen = showGUIDashboard;
  // Cleared before the branch, so a hidden dashboard does not go on reporting lamps from an
  // earlier pass.
  lightsShown[0] = lightsShown[1] = lightsShown[2] = false;
  if (showGUIDashboard) {
    DrawMeter(tachoMeter, tachoMeterPosition, tachoMeterDocking, tachoMeterDimension,
              tachoMeterNeedle, tachoMeterNeedleSize, actualtachoMeterNeedleAngle, tachoMeterRect,
              tachoMeterNeedleRect);
    DrawMeter(speedoMeter, speedoMeterPosition, speedoMeterDocking, speedoMeterDimension,
              speedoMeterNeedle, speedoMeterNeedleSize, actualspeedoMeterNeedleAngle,
              speedoMeterRect, speedoMeterNeedleRect);
    DrawLights();
    DrawPedals();
    if (dt) DrawBoxes(gear_text, speed_text);
  }
  DriveOnBoard(gear_text, speed_text);
}

// A right-docked meter sits the speedometer image's width in from the right edge
// (its own width when there is no speedometer image).
void DashBoard::DrawMeter(const TextureRef& meter, Vector2 position, Docking docking,
                          float dimension, const TextureRef& needle, Vector2& needle_size,
                          float angle, Rect& meter_rect, Rect& needle_rect) {
  if (!meter) return;
  const auto screen_w = static_cast<float>(Screen::width);
  const auto screen_h = static_cast<float>(Screen::height);
  float d = 0;
  // Uses the unscaled image width: on a 1280 px screen a 256 px speedometer starts at 1024
  // whatever its dimension. position.x then moves it right, for either docking.
  if (docking == Docking::Right)
    d = screen_w - static_cast<float>(speedoMeter ? speedoMeter->width() : meter->width());
  const auto w = static_cast<float>(meter->width()), h = static_cast<float>(meter->height());
  meter_rect = {d + position.x, screen_h - h - position.y + 4, dimension * w, dimension * h};
  DrawImage(meter_rect, meter);
  if (!needle) return;
  // needle_size refers to the caller's setting, so the image's size is stored there on the first
  // pass and kept if the needle image is changed later.
  if (needle_size.x * needle_size.x + needle_size.y * needle_size.y < 1e-10f)
    needle_size = {static_cast<float>(needle->width()), static_cast<float>(needle->height())};
  const float nw = dimension * needle_size.x, nh = dimension * needle_size.y;
  needle_rect = {meter_rect.x + (meter_rect.width - nw) / 2,
                 meter_rect.y + (meter_rect.height - nh) / 2, nw, nh};
  // The needle is centred on the meter, so this is also the meter's centre, and the needle image
  // must have its hub in the middle.
  pivot = {needle_rect.x + nw / 2, needle_rect.y + nh / 2};
  // The turn lasts as long as this object, so the face drawn above stays upright and later drawing
  // is not turned.
  RotationScope turned(angle, pivot);
  DrawImage(needle_rect, needle);
}

// The three lamps sit side by side, spaced by the TCS and ABS images' widths.
void DashBoard::DrawLights() {
  // The row is measured from the TCS image, so without it no lamp is drawn.
  if (!TCS) return;
  const auto screen_w = static_cast<float>(Screen::width);
  const auto screen_h = static_cast<float>(Screen::height);
  const float dim = dashboardLightsDimension;
  sign = 1;
  shift = 0;
  // Docked right, room for three TCS widths is kept and position.x counts leftward: 1280 px wide
  // with 64 px lamps gives a shift of 1088, and a position of 10 starts the row at 1078.
  if (dashboardLightsDocking == Docking::Right) {
    sign = -1;
    shift = static_cast<int>(std::lround(screen_w - dim * 3 * static_cast<float>(TCS->width())));
  }
  const float x = dashboardLightsPosition.x * static_cast<float>(sign) + static_cast<float>(shift);
  const float tcs_w = dim * static_cast<float>(TCS->width());
  // A missing ABS image takes no width, so ESP moves up against TCS.
  const float abs_w = ABS ? dim * static_cast<float>(ABS->width()) : 0;
  const auto lamp = [&](const TextureRef& image, float left) {
    const float iw = dim * static_cast<float>(image->width());
    const float ih = dim * static_cast<float>(image->height());
    return Rect{left, screen_h - ih - dashboardLightsPosition.y, iw, ih};
  };
  lightRects[0] = lamp(TCS, x);
  if (ABS) lightRects[1] = lamp(ABS, x + tcs_w);
  if (ESP) lightRects[2] = lamp(ESP, x + tcs_w + abs_w);
  const CarController* cc = carController.get();
  if (!cc) return;  // lamps light only from the driver aids
  // ABS and ESP are tested for an image first because the loop below dereferences the image's rect
  // and draws it as lit.
  const bool lit[3] = {cc->TCSTriggered, ABS && cc->ABSTriggered, ESP && cc->ESPTriggered};
  const TextureRef* images[3] = {&TCS, &ABS, &ESP};
  for (int i = 0; i < 3; ++i) {
    if (!lit[i]) continue;
    DrawImage(lightRects[i], *images[i]);
    lightsShown[i] = true;
  }
}

// Bars grow upward from their base line by the pedal's travel.
void DashBoard::DrawPedals() {
  const auto screen_w = static_cast<float>(Screen::width);
  const auto screen_h = static_cast<float>(Screen::height);
  const CarController* cc = carController.get();
  const Clutch* clutch = drivetrain ? drivetrain->clutch.get() : nullptr;
  const float throttle = cc ? cc->throttle : 0;
  const float brake = cc ? cc->brake : 0;
  // clutch_position runs opposite to the pedal: 0.75 gives a bar a quarter of the image's height.
  const float clutch_pedal = clutch ? 1 - clutch->clutch_position : 1;
  const float base_x = pedalsMonitorPosition.x + screen_w - kPedalWidth;
  const float base_y = screen_h - pedalsMonitorPosition.y;
  const auto bar = [&](const TextureRef& image, float left, float value, Rect& out) {
    if (!image) return;
    // Screen y grows downward, so the top is the base less the height: half travel of a 100 px
    // image on a base at 700 spans 650 to 700.
    const float h = value * static_cast<float>(image->height());
    out = {left, base_y - h, kPedalWidth, h};
    DrawImage(out, image);
  };
  bar(throttleMonitor, base_x, throttle, throttleRect);
  bar(brakeMonitor, base_x - kPedalGap, brake, brakeRect);
  bar(clutchMonitor, base_x - 2 * kPedalGap, clutch_pedal, clutchRect);
}

void DashBoard::DrawBoxes(const std::string& gear_text, const std::string& speed_text) {
  const auto screen_w = static_cast<float>(Screen::width);
  const auto screen_h = static_cast<float>(Screen::height);
  // Docked right, position.x counts leftward from 25 px inside the edge. The box is 50 px wide, so
  // it takes a position of at least 25 to lie wholly on screen.
  const auto box = [&](Vector2 position, Docking docking) {
    const float s = docking == Docking::Right ? -1.0f : 1.0f;
    const float offset = docking == Docking::Right ? screen_w - kRightBoxShift : 0;
    return Rect{position.x * s + offset, screen_h - position.y - kBoxSize, kBoxSize, kBoxSize};
  };
  gearRect = box(gearMonitorPosition, gearMonitorDocking);
  GUI::Label(gearRect, gear_text, gearMonitorStyle);
  speedoRect = box(digitalSpeedoPosition, digitalSpeedoDocking);
  GUI::Label(speedoRect, speed_text, digitalSpeedoStyle);
}

// Without a drivetrain the gear text is empty, which TextMesh::OnGUI skips, while the speed text
// shows zero.
void DashBoard::DriveOnBoard(const std::string& gear_text, const std::string& speed_text) {
  if (textMeshSpeed) textMeshSpeed->text = speed_text;
  if (textMeshGear) textMeshGear->text = gear_text;
  const auto turn = [](const Ref<GameObject>& needle, float angle) {
    if (!needle) return;
    Transform& t = needle->transform();
    // Only z is replaced, so the x and y tilt the needle was mounted with is kept. The angle is
    // set outright, with no easing.
    const Vector3 e = t.localEulerAngles();
    t.SetLocalEulerAngles({e.x, e.y, angle});
  };
  turn(tachoMeterNeedleOnBoard, actualtachoMeterNeedleAngle);
  turn(speedoMeterNeedleOnBoard, actualspeedoMeterNeedleAngle);
}

}  // namespace fp
