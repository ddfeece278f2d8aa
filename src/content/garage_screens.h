#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace fp {

class GameObject;
class ControlsMenu;
class GarageMenuController;
class Transform;
class Tween;
class UIButton;
class UILabel;
class UIWidget;

// The garage's screens, laid out in the 1920x1080 reference frame and handed to the garage
// menu's fields: the top bar with the money, the main menu, the vehicle-type and class tabs,
// the vehicle list with its purchase markers, the selected-vehicle screen with buy, sell and
// upgrades, the upgrade panel, the level screen, options, rankings, the cloud panel and the
// loading screen. `menu` is the garage menu's object; every screen is a child of it. Returns the
// component that runs the screens.
class GarageScreens;
GarageScreens* BuildGarageScreens(GameObject& menu, GarageMenuController& gmc);

// One screen: a frame widget that its tween slides or fades, and the screen's widgets under a
// "Content" child that follow the frame. The content is switched off while the screen is at
// the hidden end of its tween, or while another screen covers it, so nothing hidden can be
// clicked.
class ScreenGroup : public Component {
 public:
  Ref<UIWidget> frame;
  Ref<Tween> tween;     // none: shown whenever the object is active
  float hidden_at = 0;  // the tween's factor at which the screen is hidden
  Ref<GameObject> content;
  bool suppressed = false;  // another screen lies over this one

  // Takes the laid-out rects and alphas of the frame and of every content widget as the
  // places they follow the frame from, and puts them at `depth` (lower depths draw on top).
  void Capture(int depth);
  bool shown() const;
  void LateUpdate() override;

 private:
  struct Follower {
    Ref<UIWidget> widget;
    Rect rect;
    float alpha = 1;
  };
  std::vector<Follower> followers_;
  Rect frame_rect_;
  bool fades_ = false;
  float frame_alpha_ = 1;
};

// Which screen of the garage is up, what the garage's keys do, and the bits of the screens that
// follow the current choice: the class row and vehicle list of the chosen class, the marker
// and owned badge of each vehicle, the upgrade prices, the note on a vehicle that cannot be
// bought, the loading screen's caption and the camera's framing.
class GarageScreens : public Component {
 public:
  Ref<GarageMenuController> gmc;
  Ref<ScreenGroup> main_menu, career, header, vehicle_list, back, selected, upgrades, levels,
      options, ranks, cloud, loading, controls;
  Ref<ControlsMenu> controls_menu;  // the controls screen's rebinding, which takes keys first
  Ref<GameObject> camera;

  // Vehicle choice.
  struct ClassTab {
    std::string class_name;
    bool trucks = true;
    Ref<GameObject> vehicles;  // the class's vehicle buttons in the list
  };
  std::vector<ClassTab> class_tabs;
  Ref<GameObject> truck_tabs, tractor_tabs;
  struct VehicleEntry {
    std::string id;
    Ref<UIButton> button;
    Ref<GameObject> marker;
    Ref<GameObject> owned;
  };
  std::vector<VehicleEntry> vehicle_entries;
  Ref<UILabel> list_title, list_hint, vehicle_class, class_points_line, upgrade_total,
      level_vehicle;
  Ref<GameObject> buy_button, unavailable_note, upgrades_button_row;

  // Upgrade rows in the save game's order: the buy button and the "MAX" badge beside it.
  struct UpgradeRow {
    Ref<UIButton> button;
    Ref<GameObject> max_badge;
  };
  std::vector<UpgradeRow> upgrade_rows;

  Ref<UILabel> loading_caption;
  std::vector<Ref<UILabel>> career_values;  // pulls, feet, average, class points
  Ref<UIWidget> loading_bar;

  // Navigation, bound to the screens' buttons and keys.
  void OpenVehicleSelect();
  void BackToMainMenu();
  void OpenUpgrades();
  void CloseUpgrades();
  void OpenLevels();
  void OpenOptions();
  void OpenControls();
  void OpenRanks();
  void CloseOverlays();
  // Escape: closes what is open, or goes back a screen. False when there is nowhere to go.
  bool Back();
  bool InVehicleSelect() const;
  bool AnyOverlayOpen() const;

  void Update() override;
  void LateUpdate() override;
  void OnGUI() override;

 private:
  void FollowChoice();
  void FollowUpgrades();
  void FollowLoading();
  void FollowCareer();
  void ShowSomethingOnDisplay();
  void FrameCamera();
  void Suppress();
  void HandleKeys();
  void MoveFocus(Vector2 direction);
  std::vector<UIWidget*> Focusables() const;

  Ref<UIWidget> focus_;
  bool show_focus_ = false;
  bool camera_home_set_ = false;
  Vector3 camera_home_{0, 0, 0};
  Vector3 look_home_{0, 0, 0};
  float camera_shift_ = 0;  // 0 framed for the menus, 1 moved aside for the upgrade panel
  int frames_ = 0;
};

}  // namespace fp
