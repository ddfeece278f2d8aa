#include "game/presentation/dashboard.h"
