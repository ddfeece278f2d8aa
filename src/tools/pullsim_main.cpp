#include "tools/pull_sim.h"

int main() { return 0; }
