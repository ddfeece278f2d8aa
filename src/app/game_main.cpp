/*
 * Turns the command line into one run of the app, or into a job that ends by itself, and returns
 * the process status. Options are parsed into AppOptions, a DirectPull and an optional Replay. A
 * telemetry export leaves early, without content or an app. Otherwise the replay or pull is
 * checked, content is registered, its catalogue and layouts are checked, and only then is the pull
 * or replay handed over and the App built. Status 2 reports unusable input or content found on the
 * way; 1 reports a failed start, a failed write or a replay that did not finish.
 */
#include "app/game_main.h"

#include "content/game_settings.h"
#include "content/replay_scene.h"
#include "content/scenes.h"
#include "content/screen_layout_check.h"
#include "content/track_scene.h"
#include "engine/platform/app.h"
#include "engine/platform/paths.h"
#include "game/common/vehicle_catalogue.h"
#include "game/replay/replay.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/telemetry.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fp {

namespace {

// Writes the telemetry of `replay`, or of the last pull in the data folder's store.
int ExportTelemetry(const std::string& csv, const std::optional<Replay>& replay,
                    const std::string& data_dir) {
  // A replay passed in wins; the store is opened only when there is none.
  std::optional<Replay> source = replay;
  if (!source) {
    const std::filesystem::path dir =
        data_dir.empty() ? DefaultDataDir() : std::filesystem::path(data_dir);
    const std::filesystem::path file = DataPaths{dir}.replays();
    // Passing an error_code keeps exists() from throwing. A folder that cannot be read then counts
    // as having no file and ends in the message below.
    std::error_code ec;
    ReplayStore store;
    if (std::filesystem::exists(file, ec) && store.Open(file)) source = store.Latest();
    if (!source) {
      std::fprintf(stderr, "--export-telemetry: no recorded pull in %s\n", file.c_str());
      return 2;
    }
  }
  std::string error;
  if (!WriteTelemetryCsv(csv, *source, error)) {
    std::fprintf(stderr, "--export-telemetry: %s\n", error.c_str());
    return 1;
  }
  std::printf("telemetry of %s at %s (%.1f ft, %zu samples) written to %s\n",
              source->vehicle.c_str(), source->level.c_str(), source->distance_ft,
              source->frames.size(), csv.c_str());
  return 0;
}

// Runs the viewer without a window until the recording has played to its end.
int PlayReplayHeadless(const AppOptions& options, float duration) {
  App app(options);
  if (!app.Init()) return 1;
  // This divides the duration, so it must be above zero. A 10 s recording at 0.25 s a frame gets
  // 40 + 300 = 340 frames; the limit turns a replay that never ends into a failure instead of an
  // endless loop.
  const float frame = options.headless_frame_time;
  // The scene's start-up and the viewer's take-over come first; a few seconds cover them.
  const int budget = static_cast<int>(duration / frame) + 300;
  for (int i = 0; i < budget; ++i) {
    app.RunFrame(frame);
    // Looked up afresh and tested for null each time, so frames before the viewer exists or is
    // ready just use up budget.
    ReplayViewer* viewer = FindReplayViewer();
    if (viewer && viewer->ready() && viewer->clock.reached_end) {
      std::printf("replay finished: %.1f ft\n", viewer->SledFeet());
      return 0;
    }
  }
  std::fprintf(stderr, "the replay did not play to its end (see the log)\n");
  return 1;
}

}  // namespace

int RunGame(int argc, char** argv, const GameMainOptions& game) {
  AppOptions options;
  options.first_scene = "Garage";
  options.settings_schema = kGameSettingsSchema;
  uint64_t seed = 0;
  std::string data_dir, script, screenshot;

  // CLI11 keeps references to the variables bound below and writes to them in CLI11_PARSE. Each
  // must be declared before its option, stay in scope until the parse, and be read only after it.
  CLI::App cli{game.description};
  cli.add_flag("--headless", options.headless, "run without a window, GPU or sound");
  cli.add_option("--frames", options.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
  auto* seed_option = cli.add_option("--seed", seed, "seed of the random source");
  cli.add_option("--data-dir", data_dir, "folder for preferences, log and screenshots");
  cli.add_option("--script", script, "play scripted input from FILE")->check(CLI::ExistingFile);
  cli.add_flag("--realtime", options.realtime, "headless: pace frames to the wall clock");
  cli.add_option("--screenshot", screenshot, "write the last frame to FILE (PNG) and exit");
  // The default shown in the help is captured here, so first_scene must already hold "Garage".
  cli.add_option("--scene", options.first_scene, "scene to start in")->capture_default_str();
  cli.add_flag("--fullscreen", options.fullscreen, "start in full screen (F11 toggles)");
  std::string window_size;
  cli.add_option("--window", window_size, "the window's size in pixels, WxH (default 1280x720)")
      ->check([](const std::string& text) {
        int w = 0, h = 0;
        // A CLI11 check accepts with an empty string and refuses with the error text. "640x" gives
        // one number instead of two and "0x720" a zero width, so both are refused.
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
  // These options only fill in `pull`, which is ignored without --pull, so giving one alone is
  // made a parse error.
  cli.get_option("--quality")->needs(pull_option);
  level_option->needs(pull_option);
  cli.get_option("--night")->needs(pull_option);
  cli.get_option("--indoor")->needs(pull_option);
  cli.get_option("--camera")->needs(pull_option);
  std::string replay_file, telemetry_csv;
  auto* replay_option = cli.add_option(
      "--replay", replay_file,
      "open a replay FILE (exported from the game or written by pullsim --record) in the "
      "viewer; with --headless, play it to the end and print the distance reached");
  cli.add_option("--export-telemetry", telemetry_csv,
                 "write the last recorded pull's samples (with --replay, the file's) to "
                 "FILE.csv and exit");
  // Both options choose the first scene and what happens in it, so only one may be given.
  replay_option->excludes(pull_option);
  // The macro returns from RunGame on a parse error, and also after printing --help, with the
  // status CLI11 picks.
  CLI11_PARSE(cli, argc, argv);

  std::optional<Replay> replay;
  // An option tests true when it was given on the command line.
  if (*replay_option) {
    replay.emplace();
    std::string error;
    if (!ReadReplayFile(replay_file, *replay, error)) {
      std::fprintf(stderr, "%s: %s\n", replay_file.c_str(), error.c_str());
      return 2;
    }
  }
  // This comes before CheckReplayCanPlay, so a replay that reads but cannot be played here can
  // still be exported.
  if (!telemetry_csv.empty()) return ExportTelemetry(telemetry_csv, replay, data_dir);
  if (replay) {
    // On this path RegisterContent runs here and again further down, so it has to stand being
    // called twice.
    RegisterContent();
    if (const std::string problem = CheckReplayCanPlay(*replay); !problem.empty()) {
      std::fprintf(stderr, "%s: %s\n", replay_file.c_str(), problem.c_str());
      return 2;
    }
    // This replaces a scene given with --scene, as the --pull branch below does too.
    options.first_scene = "Track2";
  }

  if (*pull_option) {
    // The default level, County, has no indoor arena, so --indoor alone moves the pull to
    // National. A level the player typed is left as it is for CheckDirectPull to judge.
    if (pull.indoor && !*level_option) pull.level = "National";
    if (const std::string problem = CheckDirectPull(pull); !problem.empty()) {
      std::fprintf(stderr, "--pull: %s\n", problem.c_str());
      return 2;
    }
    options.first_scene = "Track2";
  }

  // Testing the option, not the number, lets --seed 0 count as a seed; without the option
  // AppOptions keeps its own default.
  if (*seed_option) options.seed = seed;
  options.data_dir = data_dir;
  // The check on --window has already matched this format, so the result needs no second test.
  // Without the option the default size stays.
  if (!window_size.empty())
    std::sscanf(window_size.c_str(), "%dx%d", &options.window_width, &options.window_height);
  options.script = script;
  options.screenshot = screenshot;
  if (!screenshot.empty()) {
    if (options.headless) {
      std::fprintf(stderr, "--screenshot needs the window; leave out --headless\n");
      return 2;
    }
    // Without a frame limit there is no last frame to write, so 30 stands in unless --frames gave
    // a count above zero.
    if (options.frames == 0) options.frames = 30;
  }

  RegisterContent();
  // An empty std::function throws when called, and the plain game leaves this one empty.
  if (game.register_more) game.register_more();
  // Without its catalogue the garage would open empty. The catalogue has logged one line per
  // fault, each naming the file to mend.
  if (!VehicleCatalogue::CurrentProblems().empty()) {
    std::fprintf(stderr, "the vehicle catalogue in %s cannot be used; see the lines above\n",
                 (ContentDir() / "vehicles").string().c_str());
    return 2;
  }
  if (const std::vector<std::string> problems = ScreenLayoutProblems(); !problems.empty()) {
    for (const std::string& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    return 2;
  }
  if (*pull_option) SetDirectPull(pull);
  if (replay) {
    // Read before the move below, which leaves `replay` engaged but its contents unspecified.
    const float duration = replay->duration();
    SetPendingReplay(std::move(*replay), /*quit_on_back=*/true);
    // With --frames, a headless replay takes the ordinary run below and so keeps to the player's
    // frame count.
    if (options.headless && options.frames == 0) return PlayReplayHeadless(options, duration);
  }
  App app(options);
  if (!app.Init()) return 1;
  return app.Run();
}

}  // namespace fp
