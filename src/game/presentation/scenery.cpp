#include "game/presentation/scenery.h"
