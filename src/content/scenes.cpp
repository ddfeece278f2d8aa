#include "content/scenes.h"

#include "content/garage_scene.h"
#include "engine/core/scene.h"

namespace fp {

void RegisterContent() { SceneManager::Register("Garage", BuildGarageScene); }

}  // namespace fp
