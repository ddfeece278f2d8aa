#include "game/pull/vehicle_setup_menu.h"
