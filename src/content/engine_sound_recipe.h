#pragma once

#include "content/vehicle_sounds.h"
#include "engine/audio/synth.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp {

// The figures an engine kind's sound is synthesised from, as data/sounds/engines.toml gives
// them (its opening comment says what each one does); vehicle_sounds.cpp turns them into
// clips.

struct Resonance {
  float hz, q, gain;
};

// A piston engine as its exhaust is heard: every firing is a click that rings the pipes and
// body, carries a puff of combustion noise and, in a diesel, a hard knock; blowers and gears
// add a whine locked to the crank.
struct PistonVoice {
  int cylinders = 8;                // firings per engine cycle of two revolutions
  float max_rpm = 6000;             // top speed the recordings are made for, rpm
  std::vector<float> firing_gain;   // strength of each firing of a cycle
  std::vector<float> firing_delay;  // lateness of each firing, in firing intervals
  float jitter = 0.1f;              // random spread of each firing's strength
  float thump_hz = 300;             // low-pass of the pressure pulse: lower is rounder
  float thump_gain = 1;
  std::vector<Resonance> body;  // rung by every firing
  float body_gain = 1;
  float hiss_gain = 0.3f;  // combustion noise on each firing
  float hiss_decay_ms = 6;
  Resonance hiss_band{1500, 0.7f, 1};
  float knock_gain = 0;  // diesel clatter
  Resonance knock{2600, 9, 1};
  float whine_gain = 0;   // blower or gear whine
  float whine_order = 0;  // its frequency in multiples of crank speed
  float drive = 1.5f;     // saturation at full load
  float lowpass_hz = 6000;
  float pop_rate = 0;  // backfires per second while coasting
};

// A gas turbine: compressor whine on the shaft's speed over a jet roar.
struct TurbineVoice {
  float whine_hz = 3400;                          // first whine tone at full speed
  std::vector<std::pair<float, float>> partials;  // (ratio to the whine, gain)
  float roar_hz = 500, roar_q = 0.9f, roar_gain = 1;
  float hiss_gain = 0.25f;
  float hum_hz = 95, hum_gain = 0.3f;
};

// What a recording does with the engine over its length.
struct EngineRun {
  synth::Curve rpm{0.5f};   // fraction of the top speed
  synth::Curve load{0.5f};  // 0 coasting .. 1 flat out under load
  float seconds = 1;
  bool looped = false;
};

struct EngineRecipe {
  bool turbine = false;
  PistonVoice piston;
  TurbineVoice jet;
  uint32_t seed = 1;
  EngineRun loop, launch, pull, rundown;
};

// The recipes of every engine kind, in kAllEngineSoundKinds' order.
using EngineRecipes = std::array<EngineRecipe, std::size(kAllEngineSoundKinds)>;

// The recipes in `text`, or nothing; every problem is added to `problems` naming `file` and the
// key ("engines.toml: radial.launch.rpm: expected ...").
std::optional<EngineRecipes> ParseEngineRecipes(std::string_view text, const std::string& file,
                                                std::vector<std::string>& problems);

// The game's recipes, read from the content folder's sounds/engines.toml the first time one is
// asked for. When that file is faulty its problems are logged as errors and every kind sounds
// like the default recipe, so the game still runs and is heard.
const EngineRecipe& GameEngineRecipe(EngineSoundKind kind);

}  // namespace fp
