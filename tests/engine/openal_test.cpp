// Sound through OpenAL Soft itself. Each test opens the library in a child
// process, because OpenAL Soft reads its configuration (ALSOFT_CONF,
// ALSOFT_DRIVERS) once per process, when it is first used.
#include "content/vehicle_sounds.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/presentation/sound_controller.h"
#include "game/vehicle/drivetrain.h"

#include "support/test_app.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fp {
namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// ---- No sound card

[[noreturn]] void OpenWithNoUsableBackend(const std::filesystem::path& empty_conf) {
  ::setenv("ALSOFT_CONF", empty_conf.c_str(), 1);
  ::setenv("ALSOFT_DRIVERS", "no_such_backend", 1);
  Log::SetEchoToStderr(false);
  LogCapture log;
  std::unique_ptr<AudioDevice> device = MakeOpenAlAudioDevice();
  const bool ok = std::string(device->name()) == "null" && device->silent() &&
                  log.lines().size() == 1 && log.Contains("without sound");
  if (!ok) std::fprintf(stderr, "device %s, %zu log lines\n", device->name(), log.lines().size());
  device->Update(0.1f);  // and it goes on working
  std::_Exit(ok ? 0 : 1);
}

TEST(OpenAlDevice, WithoutASoundCardTheGameGoesOnSilentlyWithOneLogLine) {
  const auto dir = test::MakeTempDir("openal-none");
  WriteFile(dir / "alsoft.conf", "");
  EXPECT_EXIT(OpenWithNoUsableBackend(dir / "alsoft.conf"), testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(dir);
}

// ---- An output lost while playing

// The wave writer on a full disk stops with a write error, which OpenAL Soft
// reports as a lost device, as it does for unplugged headphones.
// The app's data folder is inside the test's own, because the child process ends with
// _Exit and never cleans up after itself.
[[noreturn]] void LoseTheOutputWhilePlaying(const std::filesystem::path& conf,
                                            const std::filesystem::path& data_dir) {
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  ::setenv("ALSOFT_DRIVERS", "wave", 1);
  Log::SetEchoToStderr(false);
  AudioSource* player = nullptr;
  test::HeadlessApp app(
      [&](Scene& scene) {
        player = scene.CreateGameObject("player")->AddComponent<AudioSource>();
        player->clip = std::make_shared<AudioClip>("tone", std::vector<float>(32000, 0.1f), 32000);
      },
      1, data_dir);
  AudioDevice::SetCurrent(MakeOpenAlAudioDevice());
  if (AudioDevice::Current().silent()) std::_Exit(2);
  LogCapture log;
  player->Play();
  int frames = 0;
  for (; frames < 30 && !AudioDevice::Current().silent(); ++frames) {
    app.RunFrame(1.0f / 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  if (!AudioDevice::Current().silent()) std::_Exit(3);
  if (!player->isPlaying()) std::_Exit(4);  // it plays on, silently
  app.RunFrames(40);                        // past the clip's end
  if (player->isPlaying() || player->time() != 0) std::_Exit(5);
  const bool one_line = log.lines().size() == 1 && log.Contains("lost");
  if (!one_line) std::fprintf(stderr, "%zu log lines\n", log.lines().size());
  AudioDevice::SetCurrent(MakeNullAudioDevice());
  std::_Exit(one_line ? 0 : 6);
}

TEST(OpenAlDevice, AnOutputLostWhilePlayingGoesOnSilentlyWithOneLogLine) {
  const auto dir = test::MakeTempDir("openal-lost");
  WriteFile(dir / "alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=/dev/full\n");
  EXPECT_EXIT(LoseTheOutputWhilePlaying(dir / "alsoft.conf", dir / "data"),
              testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(dir);
}

// ---- What is heard, through the wave writer

struct Wave {
  int channels = 0, rate = 0;
  std::vector<float> left;  // the first channel
};

uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t U16(const std::string& s, size_t at) {
  uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

// Reads OpenAL Soft's wave output: 32-bit float samples in a RIFF file.
Wave ReadWave(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  Wave w;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return w;
  int bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = U32(bytes, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      w.channels = U16(bytes, body + 2);
      w.rate = static_cast<int>(U32(bytes, body + 4));
      bits = U16(bytes, body + 14);
    } else if (id == "data" && bits == 32 && w.channels > 0) {
      const size_t end = std::min(bytes.size(), body + size);
      for (size_t i = body; i + 4 * w.channels <= end; i += 4 * w.channels) {
        float x;
        std::memcpy(&x, bytes.data() + i, 4);
        w.left.push_back(x);
      }
      break;
    }
    at = body + size + (size & 1);
  }
  return w;
}

struct Window {
  float rms;
  float crossings_per_second;
};

Window Measure(const Wave& w, float from, float to) {
  const size_t a = static_cast<size_t>(from * w.rate);
  const size_t b = std::min(w.left.size(), static_cast<size_t>(to * w.rate));
  double energy = 0;
  int crossings = 0;
  for (size_t i = a + 1; i < b; ++i) {
    energy += static_cast<double>(w.left[i]) * w.left[i];
    if ((w.left[i - 1] < 0) != (w.left[i] < 0)) ++crossings;
  }
  const float n = b > a + 1 ? static_cast<float>(b - a - 1) : 1;
  return {static_cast<float>(std::sqrt(energy / n)), crossings / (n / w.rate)};
}

// A turbo diesel's running loop, heard from a camera beside the vehicle, with
// the engine first just above a stall and then at its top speed: 1.2 s each,
// played in real time as the wave writer records in real time.
// The app's data folder is the test's own (the child ends with _Exit).
[[noreturn]] void RenderEngineToWave(const std::filesystem::path& conf,
                                     const std::filesystem::path& data_dir) {
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  ::setenv("ALSOFT_DRIVERS", "wave", 1);
  Log::SetEchoToStderr(false);
  RegisterGameSounds();
  const AudioClipPtr loop = AudioClips::Get("engine/turbo_diesel/loop");
  if (!loop) std::_Exit(3);

  Drivetrain* dt = nullptr;
  test::HeadlessApp app(
      [&](Scene& scene) {
        GameObject* camera = scene.CreateGameObject("Camera");
        camera->transform().SetPosition(Vector3(4, 1.5f, -3));
        camera->AddComponent<AudioListener>();
        GameObject* vehicle = scene.CreateGameObject("Tractor");
        dt = vehicle->AddComponent<Drivetrain>();
        dt->maxRPM = 3600;
        auto* sc = vehicle->AddComponent<SoundController>();
        sc->engineThrottle = loop;
      },
      1, data_dir);
  std::unique_ptr<AudioDevice> device = MakeOpenAlAudioDevice();
  if (std::string(device->name()).find("OpenAL") == std::string::npos) std::_Exit(4);
  AudioDevice::SetCurrent(std::move(device));

  const auto frame = std::chrono::duration<double>(1.0 / 30);
  auto due = std::chrono::steady_clock::now();
  for (int i = 0; i < 72; ++i) {
    dt->throttle = 0.5f;
    dt->rpm = i < 36 ? 360 : 3600;  // pitch 0.6, then 1.5
    app.RunFrame(1.0f / 30);
    due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame);
    std::this_thread::sleep_until(due);
  }
  AudioDevice::SetCurrent(MakeNullAudioDevice());  // closing completes the file
  std::_Exit(0);
}

TEST(OpenAlDevice, TheRunningLoopIsHeardAndItsPitchRisesWithEngineSpeed) {
  const auto dir = test::MakeTempDir("openal-wave");
  const auto wav = dir / "out.wav";
  WriteFile(dir / "alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + wav.string() + "\n");
  EXPECT_EXIT(RenderEngineToWave(dir / "alsoft.conf", dir / "data"), testing::ExitedWithCode(0),
              "");

  const Wave w = ReadWave(wav);
  ASSERT_GT(w.rate, 0) << "no wave file or no data in " << wav;
  EXPECT_EQ(w.channels, 2);
  ASSERT_GT(w.left.size(), static_cast<size_t>(2.3 * w.rate)) << "the recording is too short";
  const Window low = Measure(w, 0.2f, 1.0f);
  const Window high = Measure(w, 1.5f, 2.3f);
  RecordProperty("low_crossings_per_second", std::to_string(low.crossings_per_second));
  RecordProperty("high_crossings_per_second", std::to_string(high.crossings_per_second));
  EXPECT_GT(low.rms, 0.005f) << "the low engine speed is heard";
  EXPECT_GT(high.rms, 0.005f) << "the top engine speed is heard";
  // Playing 2.5 times faster puts every frequency 2.5 times higher, and with it
  // the rate the waveform crosses zero.
  EXPECT_GT(high.crossings_per_second, 1.8f * low.crossings_per_second)
      << "low " << low.crossings_per_second << "/s, high " << high.crossings_per_second << "/s";
  EXPECT_LT(high.crossings_per_second, 3.2f * low.crossings_per_second);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fp
