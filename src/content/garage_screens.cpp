#include "content/garage_screens.h"
