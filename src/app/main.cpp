// Full Pull: the game's executable. Parses the command line and runs the app.
#include "app/game_main.h"

int main(int argc, char** argv) {
  return fp::RunGame(argc, argv);
}
