#include "game/presentation/exhaust.h"
