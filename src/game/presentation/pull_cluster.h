#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace fp {

class Controller;
class GameObject;
class UIDial;
class UILabel;
class UIProgressBar;

// The driving screen's one instrument cluster: the distance with a bar to the full-pull line
// and the sled's load, a tachometer scaled to the vehicle's own engine, the boost gauge with
// the quarter-boost mark, the heat gauge with the mark where boost starts, the clutch pedal
// and the gear. Every cue carries a shape or a word beside its colour, so it reads without
// telling red from green.
class PullCluster : public Component {
 public:
  Ref<Controller> controller;  // found by the tag "Controller" when not set
  Ref<UIDial> rpm_dial, boost_dial, heat_dial;
  Ref<UIProgressBar> distance_bar, clutch_bar;
  Ref<UILabel> load_label, gear_label, clutch_label, boost_label, heat_label, speed_label,
      full_pull_label;

  float full_pull_ft = 300;   // the line the distance bar runs to
  float heat_boost_from = 7;  // heat above which a turbo builds boost

  // Scales the dials to the vehicle once it is there.
  void Start() override;
  void LateUpdate() override;
  void OnGUI() override;

  bool scaled() const { return scaled_; }

 private:
  void ScaleDials();
  void DrawMark(const UIDial& dial, float value, const char* text) const;

  bool scaled_ = false;
};

// The gear as a letter: "R" below neutral, "N" in neutral, else the gear's number.
std::string GearLetter(int gear, int neutral);
// A scale end above `value` that divides into whole numbered steps: 3,900 rpm gives 4,000.
float RoundScaleUp(float value, float step);

}  // namespace fp
