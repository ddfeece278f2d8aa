#include "engine/platform/app.h"

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/browser.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/window.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace fp {
namespace {

FixedStepClock& Clock() {
  static FixedStepClock clock;
  return clock;
}

// The game server's address may come from outside the build: the environment variable
// FULLPULL_SERVER_URL, then the --server option, which wins. Only an http(s) address is taken;
// a missing final "/" is added, since the script paths are appended to it.
void OverrideServerAddress(Settings& settings, const std::string& option_value) {
  const char* from_environment = std::getenv("FULLPULL_SERVER_URL");
  const std::pair<std::string, std::string_view> sources[] = {
      {from_environment ? from_environment : "", "FULLPULL_SERVER_URL"},
      {option_value, "--server"},
  };
  for (auto [address, origin] : sources) {
    if (address.empty()) continue;
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
      Log::Error(std::string(origin) +
                 ": the game server address must start with http:// or "
                 "https://; keeping " +
                 settings.Text("game_server_base_address"));
      continue;
    }
    if (!address.ends_with('/')) address += '/';
    settings.Override("game_server_base_address", address, origin);
  }
}

}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() {
  Shutdown();
}

bool App::SetUpDataFolder() {
  paths_.root = options_.data_dir.empty() ? DefaultDataDir() : options_.data_dir;
  std::error_code ec;
  std::filesystem::create_directories(paths_.root, ec);
  if (ec) {
    Log::Error("cannot create the data folder " + paths_.root.string() + ": " + ec.message());
    return false;
  }
  // Each run starts a fresh log; the one before is kept beside it.
  if (std::filesystem::exists(paths_.log(), ec))
    std::filesystem::rename(paths_.log(), paths_.previousLog(), ec);
  Log::OpenFile(paths_.log());
  SetCurrentDataDir(paths_.root);
  return true;
}

bool App::Init() {
  Log::SetEchoToStderr(options_.log_to_stderr);
  if (!SetUpDataFolder()) return false;

  Time::Reset();
  Clock().Reset();
  Application::quitRequested = false;
  const uint64_t seed = options_.seed ? *options_.seed : std::random_device{}();
  Random::InitState(seed);
  Log::Info("Full Pull starting; data in " + paths_.root.string() + "; seed " +
            std::to_string(seed));

  Settings settings = Settings::Load(ContentDir() / "settings.toml", options_.settings_schema);
  OverrideServerAddress(settings, options_.server_url);
  // A test run with a data folder of its own backs up to and restores from that folder, never
  // the player's real cloud.
  if (!options_.data_dir.empty())
    settings.Override("cloud_folder", (paths_.root / "cloud").string(), "--data-dir");
  for (const std::string& problem : settings.problems()) Log::Error(problem);
  // Without these a pull would add points it cannot tag, and the career's totals would be
  // marked invalid for good once the file is fixed; so nothing is opened or saved.
  if (const std::string fatal = settings.RequiredProblems(); !fatal.empty()) {
    Log::Error("Full Pull cannot start: " + fatal + " (fix " +
               (ContentDir() / "settings.toml").string() + ")");
    return false;
  }
  Settings::SetCurrent(std::move(settings));

  Prefs::Open(paths_.prefs(), !options_.throwaway_data);

  Input::Reset();
  Screen::ResetResolution();  // each run draws at the window's own size until a scene asks
  if (!options_.script.empty()) {
    InputScriptResult loaded = InputScript::LoadFile(options_.script);
    if (!loaded.ok()) {
      Log::Error("input script: " + loaded.ErrorText());
      return false;
    }
    Input::SetScript(std::move(loaded.script));
  }

  ParticleSystem::SetSimulated(options_.simulate_particles.value_or(!options_.headless));
  if (options_.headless) {
    renderer_ = MakeNullRenderer();
  } else {
    window_ = std::make_unique<Window>();
    WindowOptions window_options;
    window_options.fullscreen = options_.fullscreen;
    window_options.width = options_.window_width;
    window_options.height = options_.window_height;
    std::string error;
    if (!window_->Open(window_options, error)) {
      Log::Error(error);
      Log::Error(
          "no window: start the game with --headless, or run it on a display "
          "(for example: xvfb-run -a build/fullpull)");
      window_.reset();
      return false;
    }
    Browser::UseDesktopOpener();  // headless runs and tests never start a browser
    sdl_input_ = std::make_unique<SdlInput>();
    sdl_input_->Open();
    renderer_ = MakeGlRenderer();
  }
  // Windowed runs play through OpenAL Soft's default output, which the player (or a
  // test) steers with ALSOFT_DRIVERS and ALSOFT_CONF; headless runs never touch a
  // sound card and keep the null device.
  AudioDevice::SetCurrent(options_.headless ? MakeNullAudioDevice() : MakeOpenAlAudioDevice());

  if (!SceneManager::Has(options_.first_scene)) {
    Log::Error("there is no scene named '" + options_.first_scene + "'");
    return false;
  }
  SceneManager::LoadNow(options_.first_scene);
  // A first scene left half-built by a broken data file would open as a screen that cannot be
  // played; its error is in the log.
  if (!SceneManager::buildError().empty()) return false;
  initialised_ = true;
  return true;
}

// The order of work in one frame, the same with and without a window:
//   1. input: window events (or nothing headless), then the input service's
//      frame step, which also plays the scripted input that is due;
//   2. fixed steps: the clock turns the scaled frame time into whole physics
//      steps; each step runs every FixedUpdate and then the scene's physics;
//   3. Update (a component's first Update is preceded by its Start);
//   4. HTTP transfers move on and report, then routines resume;
//   5. LateUpdate;
//   6. the cameras are rendered, then the GUI pass (OnGUI);
//   7. destruction asked for during the frame, then a scene load asked for.
void App::RunFrame(float frame_time) {
  Time::BeginFrame(frame_time);
  World& world = World::Get();

  if (window_ && !window_->PollEvents(*sdl_input_)) window_closed_ = true;
  Input::BeginFrame(Time::unscaledDeltaTime, Time::unscaledTimeAsDouble);
  if (Input::QuitRequested()) Application::Quit();

  world.RunStarts();
  const float frame_delta = Time::deltaTime;
  const double frame_time_now = Time::timeAsDouble;
  const int steps = Clock().Advance(Time::deltaTime, Time::fixedDeltaTime, Time::maximumDeltaTime);
  for (int i = 0; i < steps; ++i) {
    const float step = Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    Time::deltaTime = step;
    Time::time = Time::fixedTime;
    world.FixedUpdate();
    SceneManager::GetActiveScene().PhysicsStep(step);
    Time::fixedTimeAsDouble += step;
    Time::fixedTime = static_cast<float>(Time::fixedTimeAsDouble);
  }
  Time::inFixedTimeStep = false;
  Time::deltaTime = frame_delta;
  Time::time = static_cast<float>(frame_time_now);

  world.Update();
  Http::Poll();
  world.ResumeRoutines();
  world.LateUpdate();

  if (window_)
    renderer_->RenderFrame(SceneManager::GetActiveScene(), Screen::width, Screen::height);
  if (window_) window_->BeginGui();
  GUI::BeginFrame(window_ != nullptr);
  world.OnGUI();
  GUI::EndFrame();
  if (window_) window_->EndGui();
  AudioDevice::Current().Update(Time::unscaledDeltaTime);

  ++frames_run_;
  if (window_) {
    const bool last = options_.frames > 0 && frames_run_ >= options_.frames;
    if (last && !options_.screenshot.empty()) {
      std::string error;
      if (window_->SaveScreenshot(options_.screenshot, error)) {
        Log::Info("screenshot written to " + options_.screenshot.string());
        Log::Info("render: " + renderer_->lastFrame().Summary());
      } else {
        Log::Error(error);
        exit_code_ = 1;
      }
    }
    if (capture_next_frame_) {
      captured_frame_.rgb = window_->ReadFrame(captured_frame_.width, captured_frame_.height);
      capture_next_frame_ = false;
    }
    window_->Present();
  }

  world.FlushDestroyed();
  SceneManager::ApplyPendingLoad();
}

void App::RunFrames(int count) {
  for (int i = 0; i < count; ++i) RunFrame(options_.headless_frame_time);
}

int App::Run() {
  if (!initialised_ && !Init()) return 1;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (!Application::quitRequested && !window_closed_ &&
         (options_.frames <= 0 || frames_run_ < options_.frames)) {
    const double target = 1.0 / std::max(Application::targetFrameRate, 1);
    // A screenshot run steps fixed frames as fast as it can, so frame N shows the
    // same moment of the game on a fast machine and on a loaded one.
    const bool fixed_screenshot_run = !options_.screenshot.empty() && options_.frames > 0;
    if ((window_ || options_.realtime) && !fixed_screenshot_run) {
      // Pace to the target frame rate and hand the real elapsed time to the frame.
      const auto due = last + std::chrono::duration<double>(target);
      std::this_thread::sleep_until(due);
      const auto now = Clock::now();
      const float elapsed = std::chrono::duration<float>(now - last).count();
      last = now;
      RunFrame(window_ ? elapsed : options_.headless_frame_time);
    } else {
      RunFrame(options_.headless_frame_time);
    }
  }
  Log::Info("Full Pull stopping after " + std::to_string(frames_run_) + " frames");
  Shutdown();
  return exit_code_;
}

void App::Shutdown() {
  if (initialised_) {
    initialised_ = false;
    SceneManager::Reset();
    Prefs::Save();  // whatever was set since the last save reaches storage on a clean exit
  }
  // The scene's players are gone; closing the output now ends it cleanly.
  AudioDevice::SetCurrent(MakeNullAudioDevice());
  Prefs::Close();
  if (sdl_input_) sdl_input_->Close();
  sdl_input_.reset();
  renderer_.reset();
  if (window_) window_->Close();
  window_.reset();
  Log::CloseFile();
}

}  // namespace fp
