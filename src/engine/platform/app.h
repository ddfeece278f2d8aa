#pragma once

#include "engine/platform/paths.h"
#include "engine/platform/settings.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fp {

class Renderer;
class SdlInput;
class Window;

struct AppOptions {
  bool headless = false;
  int frames = 0;                    // stop after this many frames; 0 runs until quit
  std::optional<uint64_t> seed;      // random seed; drawn from the machine when absent
  std::filesystem::path data_dir;    // empty: DefaultDataDir()
  std::filesystem::path script;      // scripted input file
  bool realtime = false;             // headless: pace frames to the wall clock
  std::filesystem::path screenshot;  // windowed: write the last frame here and exit
  std::string first_scene;           // the scene the app starts in (required)
  // What the data folder's settings.toml must hold; values outside it are read unchecked.
  std::span<const SettingSpec> settings_schema;
  bool fullscreen = false;
  int window_width = 1280;  // windowed: the window's size in pixels
  int window_height = 720;
  float headless_frame_time = 1.0f / 30.0f;
  bool log_to_stderr = true;
  // Particle systems simulate where they can be seen: by default only with a window. Tests
  // that count particles headless turn them on; nothing of the game reads them.
  std::optional<bool> simulate_particles;
  // The data folder is a tool's scratch folder, removed after the run: its preferences are
  // saved without waiting for the disk. Never for a player's folder.
  bool throwaway_data = false;
  // Game server base address replacing the settings' (and FULLPULL_SERVER_URL's); empty keeps it.
  std::string server_url;
};

// The game's application: sets up the services, opens the window (or not), and
// runs the frame loop until the player quits or the frame budget is spent.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Data folder, log, random seed, settings, preferences, window, first scene.
  // Returns false with a message already logged when the game cannot start.
  bool Init();
  // Runs frames until quit or the frame budget; returns the process exit code.
  int Run();

  // One frame of the game loop (see app.cpp for the order of work).
  void RunFrame(float frame_time);
  void RunFrames(int count);

  const AppOptions& options() const { return options_; }
  const DataPaths& paths() const { return paths_; }
  bool headless() const { return options_.headless; }
  // The renderer of the run (the null one headless); its lastFrame() has the draw counts.
  const Renderer* renderer() const { return renderer_.get(); }

  // Windowed: the next frame is read back before it is shown (headless: nothing is read).
  struct CapturedFrame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // the top row first
  };
  void CaptureNextFrame() { capture_next_frame_ = true; }
  const CapturedFrame& capturedFrame() const { return captured_frame_; }

 private:
  void Shutdown();
  bool SetUpDataFolder();

  AppOptions options_;
  DataPaths paths_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SdlInput> sdl_input_;
  std::unique_ptr<Renderer> renderer_;
  bool initialised_ = false;
  bool window_closed_ = false;
  int exit_code_ = 0;
  int64_t frames_run_ = 0;
  bool capture_next_frame_ = false;
  CapturedFrame captured_frame_;
};

}  // namespace fp
