#include "game/vehicle/drivetrain.h"
