#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/common/classes.h"

namespace fp {

class CarCameras;
class CarDynamics;
class Drivetrain;
class GameObject;
class SceneController;
class SledController;
class UILabel;
class UISlider;
class VehicleController;

// Runs one pull in the track scene: measures the distance, moves the pull from
// idle through starting and pulling to finished, ends it on one of its end
// conditions with the matching message, and hands over to the results two
// seconds later. Found by the tag "Controller".
class Controller : public Component {
 public:
  Pull_Statuses pulling_status = Pull_Statuses::idle;
  Pull_Classes pulling_class = Pull_Classes::super_farm;
  float start_timer = 0;   // s; 3 at start-up, counts down in idle
  float finish_timer = 0;  // s; shared by the stop tests and the results delay
  bool oob = false;
  bool explosion = false;
  bool broken = false;
  bool cause_explosion = false;
  bool cause_break_wheel = false;
  float break_distance = 0;  // m along the lane where an armed failure happens
  float max_lateral_force = 0;
  float num1 = 0;  // drift direction of this pull: -1, 0 or +1
  float num2 = 0;  // current sideways drift factor, read by the wheels
  float pull_distance = 0;  // ft, set by the results
  bool pulloff_round = false;
  bool debug = false;
  bool use_touch_controls = false;

  Ref<SceneController> sc;
  Ref<GameObject> vehicle;
  Ref<VehicleController> vc;
  Ref<Drivetrain> dt;
  Ref<CarDynamics> cd;
  Ref<GameObject> sled;
  Ref<SledController> sled_controller;

  Ref<UILabel> feet_label, stats, message_label;
  Ref<GameObject> rpm_needle, mph_needle, temp_needle, boost_needle;
  Ref<GameObject> boost_message1, boost_message2;
  Ref<UISlider> throttle_slider, clutch_slider;
  Ref<UISlider> psi, weight;
  Ref<GameObject> pulling_interface, track_conditions_menu, pull_results_menu;
  Ref<GameObject> pulloff_button, pull_again_button, garage_button, challenge_button,
      BeatChallengeLabel;
  std::array<Ref<UILabel>, 6> results;  // results1 ... results6
  Ref<UILabel> payout, points;
  Ref<UILabel> track_condition;
  Ref<CarCameras> arena_camera, bleacher_camera;

  bool track_is_wet = false;
  bool day_lm = false;
  bool night_lm = false;
  float optimal_psi = 0;
  float optimal_weight = 0;
  float vehicle_power_factor = 0;
  std::map<std::string, int> payout_values;
  std::map<std::string, int> point_values;
  std::map<std::string, float> difficulty_multipliers;

  int results_produced = 0;  // how often PullingResults has run in this scene

  void Update() override;

  // ---- Set-up of the pull and the pre-pull screen (pull_setup.cpp)
  void Start() override;
  void PullButton();

  // ---- Results (pull_results.cpp)
  void PullingResults();

  // ---- Buttons and the rest (controller.cpp)
  void SwitchCameras();
  void HintsButton() {}
  void PulloffButton();
  void PullAgainButton();
  void GarageButton();

  // Activates the message label and shows `text` in it.
  void ShowMessage(const std::string& text);
  float SledZ() const;

 private:
  void RefreshReadouts();
  void IdleStep(float frame_time);
  void StartingStep();
  void PullingStep(float frame_time);
  void FinishedStep(float frame_time);
  void LaneChecks();
  void FreezeVehicleX();
  float ClutchInput() const;
  float SpeedMph() const;

  float ft_label_timer = 0;
  bool missing_vehicle_logged_ = false;
};

// Shows or hides a screen part, if there is one.
void SetShown(const Ref<GameObject>& object, bool shown);

// The pull controller of the loaded scene, or nullptr (logged once per scene).
Controller* FindController();

}  // namespace fp
