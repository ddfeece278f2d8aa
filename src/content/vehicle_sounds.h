#pragma once

#include "engine/audio/audio_clip.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Drivetrain;
class SoundController;

// The engines a vehicle can be heard with.
enum class EngineSoundKind {
  turbo_diesel,
  alcohol_v8,
  turbine,
  allison_v12,
  radial,
  garden_single
};

inline constexpr EngineSoundKind kAllEngineSoundKinds[] = {
    EngineSoundKind::turbo_diesel, EngineSoundKind::alcohol_v8, EngineSoundKind::turbine,
    EngineSoundKind::allison_v12,  EngineSoundKind::radial,     EngineSoundKind::garden_single};

// "turbo_diesel", "alcohol_v8", "turbine", "allison_v12", "radial", "garden_single".
std::string_view EngineSoundKindName(EngineSoundKind kind);
std::optional<EngineSoundKind> ParseEngineSoundKind(std::string_view name);
// A kind for a drivetrain whose description names none: diesel trucks and other
// turbo engines sound like the turbo diesel, alcohol and supercharged engines like
// the blown V8, the rest like the diesel too (most pulling vehicles are diesels).
EngineSoundKind EngineSoundKindFor(const Drivetrain& drivetrain);

// The game's clips, all made by code:
//   "engine/<kind>/loop"     the running loop at half the engine's top speed, seamless
//   "engine/<kind>/launch"   setting off: revs up from idle and digs in, 4 s
//   "engine/<kind>/pull"     flat out under load, seamless
//   "engine/<kind>/rundown"  after the pull: off the throttle down to idle, 4.5 s
//   "engine/turbo/whistle"   turbo spool, seamless; "engine/turbo/blow_off"
//   "effects/explosion"      "music/garage" the garage tune, seamless
std::string EngineClipName(EngineSoundKind kind, std::string_view part);

// Lets AudioClips make each family of clips (one engine, the effects, the music)
// the first time one of them is asked for. Safe to call more than once.
void RegisterGameSounds();

// The makers themselves, for the benchmark and the tests.
std::vector<AudioClipPtr> SynthesizeEngineSounds(
    EngineSoundKind kind);                           // loop, launch, pull, rundown
std::vector<AudioClipPtr> SynthesizeEffectSounds();  // explosion, whistle, blow-off
AudioClipPtr SynthesizeGarageMusic();                // garage_music.cpp
std::vector<AudioClipPtr> SynthesizeAllGameSounds();

// Gives a vehicle's sound its engine's four clips and the explosion, and the
// whistle and blow-off when the drivetrain has a turbo (checked at start).
void ApplyEngineSounds(SoundController& sound, EngineSoundKind kind);

}  // namespace fp
