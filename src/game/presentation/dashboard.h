#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/texture.h"
#include "engine/ui/gui.h"

#include <memory>
#include <string>

namespace fp {

class CarController;
class Controller;
class Drivetrain;

// ---- The pull screen's four needle gauges

// Full-scale values of the pull screen's gauges; a needle turns -270 degrees about
// its z axis at full scale, and further past it (values are not clamped).
inline constexpr float kRpmGaugeFull = 9000;   // rpm
inline constexpr float kMphGaugeFull = 30;     // mph
inline constexpr float kTempGaugeFull = 10;    // engine heat
inline constexpr float kBoostGaugeFull = 60;   // psi
inline constexpr float kGaugeSweep = -270;     // degrees at full scale
inline constexpr float kNeedleEasing = 0.25f;  // share of the remaining turn each frame

// The needle's rotation for `value` on a gauge of `full_scale`.
Quaternion GaugeTarget(float value, float full_scale);
// One frame of a needle: a normalised blend a quarter of the way to the target,
// whatever the frame time.
Quaternion EaseNeedle(Quaternion current, float value, float full_scale);

// Eases the pull controller's rpm, mph, temperature and boost needles toward
// the drivetrain's readings every frame. Put it on the controller's object; it
// takes the Controller there (or the one tagged "Controller").
class PullGauges : public Component {
 public:
  Ref<Controller> controller;

  void Start() override;
  void Update() override;
};

// ---- On-board instruments

// A text shown on the vehicle itself (an on-board speed or gear display). It is
// drawn in the GUI pass where its object appears on screen, while the drawing
// camera is within `visibleDistance`, as a cab display is read from the seat.
class TextMesh : public Component {
 public:
  std::string text;
  TextStyle style{
      .size = 22, .color = {1.0f, 0.55f, 0.1f, 1}, .align = TextAlign::center, .bold = true};
  float visibleDistance = 4;  // m
  int depth = 3;              // GUI drawing depth

  void OnGUI() override;
};

// ---- The vehicle's dashboard

// Screen gauges drawn in the GUI pass (tachometer and speedometer with needles,
// driver-aid lights, pedal bars, gear and digital speed boxes) and the
// instruments on the vehicle. It only reads the drivetrain (on the object above
// the dashboard's own) and the driver input. Screen positions are pixels, the
// vertical ones measured up from the bottom edge.
class DashBoard : public Component {
 public:
  enum class Docking { Left = 0, Right = 1 };
  enum class Unit { Kmh = 0, Mph = 1 };
  enum class SpeedoMeterType { RigidBody = 0, Wheel = 1 };

  // ---- Settings
  int depth = 2;  // GUI drawing depth
  bool showGUIDashboard = true;

  TextureRef tachoMeter;
  Vector2 tachoMeterPosition{0, 0};
  Docking tachoMeterDocking = Docking::Left;
  float tachoMeterDimension = 1;
  TextureRef tachoMeterNeedle;
  Vector2 tachoMeterNeedleSize{0, 0};  // px; zero takes the needle image's own size
  float tachoMeterNeedleAngle = 0;     // degrees at 0 rpm
  float RPMFactor = 3.5714f;           // degrees per 10 rpm

  TextureRef speedoMeter;
  Vector2 speedoMeterPosition{0, 0};
  Docking speedoMeterDocking = Docking::Right;
  float speedoMeterDimension = 1;
  TextureRef speedoMeterNeedle;
  Vector2 speedoMeterNeedleSize{0, 0};
  float speedoMeterNeedleAngle = 0;  // degrees at standstill
  float speedoMeterFactor = 0;       // degrees per km/h; never below 0.5
  SpeedoMeterType speedoMeterType = SpeedoMeterType::RigidBody;

  Unit digitalSpeedoUnit = Unit::Kmh;
  TextStyle digitalSpeedoStyle;
  Vector2 digitalSpeedoPosition{0, 0};
  Docking digitalSpeedoDocking = Docking::Left;

  TextStyle gearMonitorStyle;
  Vector2 gearMonitorPosition{0, 0};
  Docking gearMonitorDocking = Docking::Left;

  TextureRef throttleMonitor, brakeMonitor, clutchMonitor;
  Vector2 pedalsMonitorPosition{0, 0};

  TextureRef TCS, ABS, ESP;
  Vector2 dashboardLightsPosition{0, 0};
  Docking dashboardLightsDocking = Docking::Left;
  float dashboardLightsDimension = 1;

  Ref<GameObject> digitalSpeedoOnBoard, digitalGearOnBoard;  // objects with a TextMesh
  Ref<GameObject> tachoMeterNeedleOnBoard, speedoMeterNeedleOnBoard;

  Ref<CarController> carController;
  Ref<Drivetrain> drivetrain;  // found at start

  // ---- Working values, recomputed on every GUI pass
  Ref<TextMesh> textMeshSpeed, textMeshGear;
  float actualtachoMeterNeedleAngle = 0;   // degrees
  float actualspeedoMeterNeedleAngle = 0;  // degrees
  float absVelo = 0;                       // m/s
  float speedoMeterVelo = 0;               // km/h
  float digitalSpeedoVelo = 0;             // in digitalSpeedoUnit
  float factor = 3.6f;                     // unit factor
  Rect tachoMeterRect, tachoMeterNeedleRect, speedoMeterRect, speedoMeterNeedleRect;
  Rect gearRect, speedoRect;
  Vector2 pivot{0, 0};
  int sign = 1, shift = 0;
  // What the last pass drew on screen, for a look from outside.
  bool drewScreen = false;
  bool lightsShown[3] = {false, false, false};  // TCS, ABS, ESP
  Rect lightRects[3];
  Rect throttleRect, brakeRect, clutchRect;

  void Start() override;
  void OnGUI() override;

 private:
  void ReadInstruments();
  void DrawMeter(const TextureRef& meter, Vector2 position, Docking docking, float dimension,
                 const TextureRef& needle, Vector2& needle_size, float angle, Rect& meter_rect,
                 Rect& needle_rect);
  void DrawLights();
  void DrawPedals();
  void DrawBoxes(const std::string& gear_text, const std::string& speed_text);
  void DriveOnBoard(const std::string& gear_text, const std::string& speed_text);
};

// Whether the vehicle's screen dashboard has its room on the pull screen: the
// driving screen is up, without the results over it, the touch pedals (which
// take the lower left and right edges) or the end-of-pull message. The pull
// screen's own gauges then carry the readings; the cab's instruments still move.
bool ScreenDashboardFits(const Controller& c);

// Shows a vehicle's screen dashboard only while it fits on the pull screen (see
// ScreenDashboardFits). Put it beside the DashBoard; without a pull screen (a
// test scene, the garage) it leaves the dashboard as it is.
class PullScreenDashboard : public Component {
 public:
  Ref<Controller> controller;  // found by the tag "Controller" when not set

  void Start() override;
  void Update() override;
};

// The gear box's text: "R" below neutral, "H" in neutral, else the gear number.
std::string GearText(int gear, int neutral);
// The digital speed: rounded to the nearest whole number, halves to even.
std::string DigitalSpeedText(float speed);

// ---- Dial images, drawn in code

struct DialLook {
  int size = 256;               // px, square
  float start_angle = -135;     // degrees clockwise from straight up at the scale's zero
  float sweep = 270;            // degrees from zero to the top of the scale
  int major_ticks = 10;         // numbered divisions
  int minor_ticks = 5;          // per division
  int label_step = 1;           // number printed every this many divisions
  int label_value = 1;          // value printed at the first division
  float red_from = 0.8f;        // share of the scale where the red band starts; 1 for none
  std::string caption = "RPM";  // printed below the hub, A-Z, 0-9, "/" and "x"
  Color face{0.06f, 0.06f, 0.07f, 0.92f};
  Color bezel{0.75f, 0.76f, 0.78f, 1};
  Color marks{0.95f, 0.95f, 0.92f, 1};
  Color red{0.9f, 0.12f, 0.08f, 1};
};
std::shared_ptr<Texture> MakeDialTexture(const DialLook& look);
// A needle pointing straight up from the image's centre, on a transparent square.
std::shared_ptr<Texture> MakeNeedleTexture(int size, Color color);
// A round warning lamp with its caption ("TCS", "ABS", "ESP").
std::shared_ptr<Texture> MakeLampTexture(int size, Color color, const std::string& caption);
// A plain bar colour for the pedal monitors.
std::shared_ptr<Texture> MakeBarTexture(int width, int height, Color color);

}  // namespace fp
