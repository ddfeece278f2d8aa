#pragma once

#include "game/garage_menu/garage_screens.h"

namespace fp {

class GameObject;
class GarageMenuController;

// The garage's screens, laid out in data/ui/garage.toml in the 1920x1080 reference frame and
// handed to the garage menu's fields: the top bar with the money, the main menu, the
// vehicle-type and class tabs, the vehicle list with its purchase markers, the selected-vehicle
// screen with buy, sell and upgrades, the upgrade panel, the level screen, options, rankings,
// the cloud panel and the loading screen. `menu` is the garage menu's object; every screen is
// a child of it. Returns the component that runs the screens. Throws ScreenLayoutError for a
// broken layout file.
GarageScreens* BuildGarageScreens(GameObject& menu, GarageMenuController& gmc);

}  // namespace fp
