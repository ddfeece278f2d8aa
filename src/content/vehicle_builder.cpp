#include "content/vehicle_builder.h"
