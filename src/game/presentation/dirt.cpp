#include "game/presentation/dirt.h"
