#include "engine/platform/expansion_files.h"
