// Full Pull: the game's executable. Parses the command line and runs the app.
#include <CLI/CLI.hpp>

#include "content/scenes.h"
#include "engine/platform/app.h"

int main(int argc, char** argv) {
  fp::AppOptions options;
  uint64_t seed = 0;
  std::string data_dir, script, screenshot;

  CLI::App cli{"Full Pull, a truck and tractor pulling game"};
  cli.add_flag("--headless", options.headless, "run without a window, GPU or sound");
  cli.add_option("--frames", options.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
  auto* seed_option = cli.add_option("--seed", seed, "seed of the random source");
  cli.add_option("--data-dir", data_dir, "folder for preferences, log and screenshots");
  cli.add_option("--script", script, "play scripted input from FILE")->check(CLI::ExistingFile);
  cli.add_flag("--realtime", options.realtime, "headless: pace frames to the wall clock");
  cli.add_option("--screenshot", screenshot, "write the last frame to FILE (PNG) and exit");
  cli.add_option("--scene", options.first_scene, "scene to start in")->capture_default_str();
  cli.add_flag("--fullscreen", options.fullscreen, "start in full screen (F11 toggles)");
  cli.add_option("--server", options.server_url,
                 "game server base address, e.g. http://127.0.0.1:8765/ (overrides "
                 "FULLPULL_SERVER_URL and settings.toml)");
  CLI11_PARSE(cli, argc, argv);

  if (*seed_option) options.seed = seed;
  options.data_dir = data_dir;
  options.script = script;
  options.screenshot = screenshot;
  if (!screenshot.empty()) {
    if (options.headless) {
      std::fprintf(stderr, "--screenshot needs the window; leave out --headless\n");
      return 2;
    }
    if (options.frames == 0) options.frames = 30;
  }

  fp::RegisterContent();
  fp::App app(options);
  if (!app.Init()) return 1;
  return app.Run();
}
