#include "game/presentation/car_cameras.h"
