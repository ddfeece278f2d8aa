#include "content/vehicle_description.h"
