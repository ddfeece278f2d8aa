#pragma once

#include "engine/ui/screen_layout.h"

namespace fp {

class Controller;
class GameObject;

// Every operation the pull's screens may name for a click: the controller's buttons and the
// pause card's steps. `object` is the controller's, which carries the pause menu.
ScreenOperations PullOperations(Controller& c, GameObject& object);

}  // namespace fp
