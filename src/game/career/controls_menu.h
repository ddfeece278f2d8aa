#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <cstdint>
#include <vector>

namespace fp {

class UIButton;
class UILabel;

// The OPTIONS > CONTROLS screen: every action with its keys and controller buttons. A click
// on an action's keys waits for the next key and binds it (Escape gives up); a key another
// action has is refused and the clash is shown. RESET puts every action back; two buttons
// choose how the clutch keys work and whether the pedal sliders show on the driving screen.
// Everything is kept with the preferences at once.
class ControlsMenu : public Component {
 public:
  struct Row {
    Ref<UIButton> keys;  // shows the keys; a click starts waiting for a new one
    Ref<UILabel> pad;    // the controller's buttons and axes
  };
  std::vector<Row> rows;  // one per ControlActions() entry, in its order
  Ref<UILabel> status;
  Ref<UIButton> clutch_mode, sliders;

  // Waits for a key for the row'th action.
  void Listen(int row);
  void ResetAll();
  void ToggleClutchMode();
  void ToggleSliders();
  // True while a key is awaited, and for the rest of the frame in which it came, so other key
  // handlers of the screen leave that key alone.
  bool capturing() const;
  int listening() const { return listening_; }

  void Start() override;
  void Update() override;
  void OnEnable() override;

 private:
  void Refresh();

  int listening_ = -1;
  int64_t captured_frame_ = -1;
};

}  // namespace fp
