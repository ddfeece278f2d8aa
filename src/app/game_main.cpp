#include "app/game_main.h"

#include "content/game_settings.h"
#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/platform/app.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace fp {

int RunGame(int argc, char** argv, const GameMainOptions& game) {
  AppOptions options;
  options.first_scene = "Garage";
  options.settings_schema = kGameSettingsSchema;
  uint64_t seed = 0;
  std::string data_dir, script, screenshot;

  CLI::App cli{game.description};
  cli.add_flag("--headless", options.headless, "run without a window, GPU or sound");
  cli.add_option("--frames", options.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
  auto* seed_option = cli.add_option("--seed", seed, "seed of the random source");
  cli.add_option("--data-dir", data_dir, "folder for preferences, log and screenshots");
  cli.add_option("--script", script, "play scripted input from FILE")->check(CLI::ExistingFile);
  cli.add_flag("--realtime", options.realtime, "headless: pace frames to the wall clock");
  cli.add_option("--screenshot", screenshot, "write the last frame to FILE (PNG) and exit");
  cli.add_option("--scene", options.first_scene, "scene to start in")->capture_default_str();
  cli.add_flag("--fullscreen", options.fullscreen, "start in full screen (F11 toggles)");
  std::string window_size;
  cli.add_option("--window", window_size, "the window's size in pixels, WxH (default 1280x720)")
      ->check([](const std::string& text) {
        int w = 0, h = 0;
        return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0
                   ? std::string()
                   : std::string("expected WIDTHxHEIGHT, such as 2340x1080");
      });
  cli.add_option("--server", options.server_url,
                 "game server base address, e.g. http://127.0.0.1:8765/ (overrides "
                 "FULLPULL_SERVER_URL and settings.toml)");
  DirectPull pull;
  auto* pull_option = cli.add_option("--pull", pull.vehicle_id,
                                     "skip the garage and pull VEHICLE_ID (a catalogue id, e.g. "
                                     "IH1066); its class comes from the catalogue");
  auto* level_option =
      cli.add_option("--level", pull.level,
                     "with --pull: County (default), State, Regional, National or \"Grand "
                     "National\" (National with --indoor); at the two top levels without "
                     "--indoor the game's own draw sends one pull in four indoors, except "
                     "for Garden, Work Stock Truck and Super Semi");
  cli.add_flag("--night", pull.night, "with --pull: a night sky instead of a day one");
  cli.add_flag("--indoor", pull.indoor,
               "with --pull: the indoor arena (National or Grand National; not Garden, Work "
               "Stock Truck or Super Semi)");
  cli.add_option("--camera", pull.camera,
                 "with --pull: 0 (default) shows the arena camera over the pre-pull screen; "
                 "K >= 1 passes the pull screen (as the pull button does) and shows the K-th "
                 "camera of the vehicle's cycle (its own cameras, then the bleachers)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--quality", pull.quality,
                 "with --pull: graphics quality 0, 1 or 2, kept as the player's setting "
                 "(default: the stored one, else 2)")
      ->check(CLI::Range(0, 2));
  cli.get_option("--quality")->needs(pull_option);
  level_option->needs(pull_option);
  cli.get_option("--night")->needs(pull_option);
  cli.get_option("--indoor")->needs(pull_option);
  cli.get_option("--camera")->needs(pull_option);
  CLI11_PARSE(cli, argc, argv);

  if (*pull_option) {
    if (pull.indoor && !*level_option) pull.level = "National";
    if (const std::string problem = CheckDirectPull(pull); !problem.empty()) {
      std::fprintf(stderr, "--pull: %s\n", problem.c_str());
      return 2;
    }
    options.first_scene = "Track2";
  }

  if (*seed_option) options.seed = seed;
  options.data_dir = data_dir;
  if (!window_size.empty())
    std::sscanf(window_size.c_str(), "%dx%d", &options.window_width, &options.window_height);
  options.script = script;
  options.screenshot = screenshot;
  if (!screenshot.empty()) {
    if (options.headless) {
      std::fprintf(stderr, "--screenshot needs the window; leave out --headless\n");
      return 2;
    }
    if (options.frames == 0) options.frames = 30;
  }

  RegisterContent();
  if (game.register_more) game.register_more();
  if (*pull_option) SetDirectPull(pull);
  App app(options);
  if (!app.Init()) return 1;
  return app.Run();
}

}  // namespace fp
