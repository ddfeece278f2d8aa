/*
 * Registers the game's content with the engine, resources first and then the functions that build
 * its two scenes.
 */
#include "content/scenes.h"

#include "content/game_layers.h"
#include "content/garage_scene.h"
#include "content/showroom.h"
#include "content/sky_presets.h"
#include "content/track_layouts.h"
#include "content/track_scene.h"
#include "content/track_textures.h"
#include "content/vehicle_builder.h"
#include "content/vehicle_sounds.h"
#include "engine/core/scene.h"
#include "game/career/scene_controller.h"

namespace fp {

void RegisterContent() {
  DefineGameLayers();
  RegisterSceneControllerTemplate();
  RegisterGameSounds();
  UseGameSkies();
  RegisterTrackLayouts();
  RegisterTrackTextures();
  RegisterVehicles();
  RegisterShowroom();  // after the vehicles: each show vehicle borrows a chassis
  // These names are what SceneManager::LoadScene is given, for instance by the replay viewer, so a
  // change here must be made there too.
  SceneManager::Register("Garage", BuildGarageScene);
  SceneManager::Register("Track2", BuildTrackScene);
}

}  // namespace fp
