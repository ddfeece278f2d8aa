// fullpull-showcase: the game with its fixture scenes, for looking at vehicles and the
// renderer without playing (`--scene VehicleGallery`, `--scene RenderDemoNight`,
// `--scene VehicleTest`, ...). Everything else is as in `fullpull`.
#include "app/game_main.h"
#include "fixtures/fixtures.h"

int main(int argc, char** argv) {
  fp::GameMainOptions game;
  game.description =
      "Full Pull's showcase: the game plus the demo, gallery and test-vehicle scenes";
  game.register_more = fp::RegisterFixtureScenes;
  return fp::RunGame(argc, argv, game);
}
