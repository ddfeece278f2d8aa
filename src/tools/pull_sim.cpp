#include "tools/pull_sim.h"
