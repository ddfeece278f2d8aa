#include "game/bot/driver_bot.h"
