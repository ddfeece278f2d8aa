#include "game/career/garage_menu_controller.h"
