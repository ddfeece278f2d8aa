#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/screen_layout.h"
#include "game/garage_menu/screen_group.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fp {

class GameObject;
class ControlsMenu;
class GarageMenuController;
class Transform;
class UIButton;
class UILabel;
class UIWidget;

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
  // The figures of a vehicle by id, for the panel under the turntable; none: the panel hides.
  std::function<std::optional<std::string>(const std::string& id)> facts_of;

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
  // The chosen vehicle's figures, and the buy button that shows what is missing.
  Ref<UILabel> vehicle_facts;
  Ref<GameObject> vehicle_facts_panel;
  Ref<UIButton> buy;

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

  // Every operation a garage layout's click may name: the navigation above, the controls
  // screen's, the garage's and every one of the garage menu's.
  ScreenOperations Operations();

  void Update() override;
  void LateUpdate() override;
  void OnGUI() override;

 private:
  void FollowChoice();
  void FollowFacts();
  void FollowUpgrades();
  void FollowLoading();
  void FollowCareer();
  void ShowSomethingOnDisplay();
  void FrameCamera();
  void Suppress();
  void HandleKeys();
  void MoveFocus(Vector2 direction);
  std::vector<UIWidget*> Focusables() const;
  bool IsTruckClass(const std::string& class_name) const;

  Ref<UIWidget> focus_;
  bool show_focus_ = false;
  bool camera_home_set_ = false;
  Vector3 camera_home_{0, 0, 0};
  Vector3 look_home_{0, 0, 0};
  float camera_shift_ = 0;  // 0 framed for the menus, 1 moved aside for the upgrade panel
  int frames_ = 0;
};

}  // namespace fp
