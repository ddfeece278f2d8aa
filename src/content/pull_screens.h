#pragma once

namespace fp {

class Controller;
class GameObject;

// The pull's screens, children of the controller's object: the track-condition
// screen before the pull, the driving screen, the results screen and the
// end-of-pull message, each wired to the controller's fields.
void BuildPullScreens(GameObject& object, Controller& c);

}  // namespace fp
