#include "content/vehicle_sounds.h"

#include "content/engine_sound_recipe.h"
#include "engine/audio/synth.h"
#include "game/presentation/sound_controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace fp {

AudioClipPtr LazyGarageMusic();  // garage_music.cpp

namespace {

using synth::Biquad;
using synth::Buffer;
using synth::Curve;
using synth::kTwoPi;

// Engines are mostly below 6 kHz even pitched up by half, so 32 kHz keeps them
// clean at a third less work than 48 kHz.
constexpr int kRate = 32000;
constexpr float kRateF = static_cast<float>(kRate);
// Every clip is made to the same loudness so the players' volumes alone set the mix.
constexpr float kEngineRms = 0.2f;
constexpr float kMaxPeak = 0.95f;
// How much of a loop's end is played into the filters before the loop proper:
// many times the longest ring of any filter here (about 10 ms).
constexpr int kWarmUp = kRate / 4;

// A rate that fits a whole number of cycles into `seconds`, for loops.
float LoopHz(float hz, float seconds) {
  return std::max(1.0f, std::round(hz * seconds)) / seconds;
}

std::vector<float> CurveSamples(const Curve& curve, int n) {
  return curve.Sampled(n, kRate);
}

void NormalizeComponent(Buffer& b) {
  const float rms = synth::Rms(b);
  if (rms > 0) synth::Scale(b, 1 / rms);
}

// Saturation, the engine's top cut and the constant part taken out; a loop
// runs its filters around the seam.
Buffer FinishEngine(Buffer mix, const std::vector<float>& load, float drive, float lowpass_hz,
                    bool looped) {
  for (size_t i = 0; i < mix.size(); ++i) {
    const float d = 0.6f + drive * load[i];
    mix[i] = synth::SoftTanh(d * mix[i] * 0.35f) / synth::SoftTanh(d * 0.35f);
  }
  struct Finish {
    Biquad lp1, lp2;
    synth::DcBlocker dc;
    float Process(float x) { return dc.Process(lp2.Process(lp1.Process(x))); }
  } finish{Biquad::LowPass(kRateF, lowpass_hz), Biquad::LowPass(kRateF, lowpass_hz * 1.4f), {}};
  if (looped) {
    synth::ApplyLooped(mix, finish, kWarmUp);
  } else {
    synth::Apply(mix, finish);
  }
  synth::NormalizeRms(mix, kEngineRms, kMaxPeak);
  return mix;
}

Buffer RenderPiston(const PistonVoice& v, const EngineRun& run, uint32_t seed) {
  const int n = synth::SamplesFor(run.seconds, kRate);
  const std::vector<float> rpm = CurveSamples(run.rpm, n);
  const std::vector<float> load = CurveSamples(run.load, n);
  const int cyl = std::max(1, v.cylinders);

  // Firings per sample; a loop is stretched a hair to hold whole engine cycles.
  std::vector<double> step(n);
  double total = 0;
  for (int i = 0; i < n; ++i) total += step[i] = v.max_rpm * rpm[i] / 60.0 * cyl / 2.0 / kRate;
  const long long loop_firings =
      run.looped ? std::max<long long>(1, std::llround(total / cyl)) * cyl : 0;
  if (run.looped && total > 0)
    for (double& s : step) s *= loop_firings / total;

  synth::Noise noise(seed);
  std::vector<float> strength(run.looped ? loop_firings : 0);
  for (float& s : strength) s = 1 + v.jitter * noise.White();
  Buffer noise_table(run.looped ? n : 0);
  for (float& x : noise_table) x = noise.White();

  Buffer thump(n), body(n), hiss(n), knock(n), whine(n);
  Biquad thump1 = Biquad::LowPass(kRateF, v.thump_hz, 0.6f), thump2 = thump1;
  std::vector<Biquad> rings;
  for (const Resonance& r : v.body) rings.push_back(Biquad::BandPass(kRateF, r.hz, r.q));
  Biquad hiss_filter = Biquad::BandPass(kRateF, v.hiss_band.hz, v.hiss_band.q);
  Biquad knock_filter = Biquad::BandPass(kRateF, v.knock.hz, v.knock.q);
  const float hiss_keep = std::exp(-1000.0f / (v.hiss_decay_ms * kRateF));
  float envelope = 0;

  // A loop is rendered twice and the second pass kept: its filters then start
  // in the state the loop's end leaves them in. The first pass only counts
  // firings until the warm-up before the loop's end.
  const int passes = run.looped ? 2 : 1;
  const int warm_from = std::max(0, n - kWarmUp);
  float carry = 0;  // the part of a firing that falls on the next sample
  for (int pass = 0; pass < passes; ++pass) {
    double phase = 0, crank = 0;
    long long k = 0;
    for (int i = 0; i < n; ++i) {
      float e = carry;
      carry = 0;
      phase += step[i];
      crank += step[i] * 2.0 / cyl;
      for (;;) {
        const int c = static_cast<int>(k % cyl);
        const double due =
            k + (c < static_cast<int>(v.firing_delay.size()) ? v.firing_delay[c] : 0);
        if (phase < due) break;
        // The firing fell `late` samples ago; it is placed one sample on, split
        // between this sample and the next.
        const float late = static_cast<float>(std::min(1.0, (phase - due) / step[i]));
        float a = c < static_cast<int>(v.firing_gain.size()) ? v.firing_gain[c] : 1;
        a *= run.looped ? strength[k % loop_firings] : 1 + v.jitter * noise.White();
        a *= 0.45f + 0.55f * load[i];
        e += a * late;
        carry += a * (1 - late);
        ++k;
      }
      if (pass + 1 < passes && i < warm_from) continue;
      if (!run.looped && v.pop_rate > 0 && load[i] < 0.25f &&
          noise.Uniform() < v.pop_rate / kRateF) {
        e += 2.5f + noise.Uniform();  // a backfire in the pipe
      }
      const float w = run.looped ? noise_table[i] : noise.White();
      envelope = envelope * hiss_keep + e;
      float ring = 0;
      for (size_t r = 0; r < rings.size(); ++r) ring += v.body[r].gain * rings[r].Process(e);
      thump[i] = thump2.Process(thump1.Process(e));
      body[i] = ring;
      hiss[i] = hiss_filter.Process(w * envelope) * (0.5f + load[i]);
      knock[i] = knock_filter.Process(e);
      if (v.whine_gain > 0)
        whine[i] = synth::SinCycles(crank * v.whine_order) * (0.3f + 0.7f * load[i]) * rpm[i];
    }
  }
  for (Buffer* b : {&thump, &body, &hiss, &knock, &whine}) NormalizeComponent(*b);
  Buffer mix(n);
  for (int i = 0; i < n; ++i) {
    mix[i] = v.thump_gain * thump[i] + v.body_gain * body[i] + v.hiss_gain * hiss[i] +
             v.knock_gain * knock[i] + v.whine_gain * whine[i];
  }
  return FinishEngine(std::move(mix), load, v.drive, v.lowpass_hz, run.looped);
}

Buffer RenderTurbine(const TurbineVoice& v, const EngineRun& run, uint32_t seed) {
  const int n = synth::SamplesFor(run.seconds, kRate);
  const std::vector<float> speed = CurveSamples(run.rpm, n);
  const std::vector<float> load = CurveSamples(run.load, n);
  synth::Noise noise(seed);
  Buffer noise_table(run.looped ? n : 0);
  for (float& x : noise_table) x = noise.White();

  // Each tone's phase step per sample at full speed; a loop runs at one speed,
  // with each tone tuned to whole cycles of the loop.
  std::vector<double> steps;
  for (const auto& [ratio, gain] : v.partials) steps.push_back(v.whine_hz * ratio);
  steps.push_back(v.hum_hz);
  for (double& s : steps)
    s = run.looped ? LoopHz(static_cast<float>(s) * speed[0], run.seconds) / kRateF / speed[0]
                   : s / kRateF;
  const float flutter_hz = run.looped ? LoopHz(3, run.seconds) : 3;
  Buffer tones(n), roar(n), hiss(n);
  std::vector<double> phases(v.partials.size() + 1, 0);
  auto roar_band = [&](int i) {
    return Biquad::BandPass(kRateF, v.roar_hz * (0.6f + 0.5f * speed[i]), v.roar_q);
  };
  Biquad roar_filter = roar_band(0);
  Biquad roar_low = Biquad::LowPass(kRateF, 1800);
  Biquad hiss_filter = Biquad::HighPass(kRateF, 4500);
  // The tones start each pass in phase; only the noise filters need warming up
  // on the loop's end.
  const int passes = run.looped ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(phases.begin(), phases.end(), 0.0);
    const int from = pass + 1 < passes ? std::max(0, n - kWarmUp) : 0;
    for (int i = from; i < n; ++i) {
      if (i % 32 == 0 && !run.looped) roar_filter.Retune(roar_band(i));
      const float t = i / kRateF;
      float tone = 0;
      for (size_t p = 0; p < v.partials.size(); ++p) {
        phases[p] += steps[p] * speed[i];
        tone += v.partials[p].second * synth::SinCycles(phases[p]);
      }
      phases.back() += steps.back() * speed[i];
      tone *= 1 + 0.06f * synth::SinCycles(flutter_hz * t);
      tones[i] = tone * (0.4f + 0.6f * speed[i]) + v.hum_gain * synth::SinCycles(phases.back());
      const float w = run.looped ? noise_table[i] : noise.White();
      roar[i] = roar_low.Process(roar_filter.Process(w)) * (0.3f + 0.7f * load[i]) * speed[i];
      hiss[i] = hiss_filter.Process(w) * speed[i];
    }
  }
  for (Buffer* b : {&tones, &roar, &hiss}) NormalizeComponent(*b);
  Buffer mix(n);
  for (int i = 0; i < n; ++i)
    mix[i] = 0.8f * tones[i] + v.roar_gain * roar[i] + v.hiss_gain * hiss[i];
  return FinishEngine(std::move(mix), load, 0.8f, 9000, run.looped);
}

Buffer Render(const EngineRecipe& r, const EngineRun& run, uint32_t salt) {
  return r.turbine ? RenderTurbine(r.jet, run, r.seed * 7919 + salt)
                   : RenderPiston(r.piston, run, r.seed * 7919 + salt);
}

// ---- Effects

constexpr float kExplosionSeconds = 3.5f;
constexpr float kWhistleSeconds = 2.0f;  // one seamless loop
constexpr float kBlowOffSeconds = 0.8f;

Buffer RenderExplosion() {
  constexpr float kSeconds = kExplosionSeconds;
  const int n = synth::SamplesFor(kSeconds, kRate);
  synth::Noise noise(0xB00Bu);
  Buffer out(n);
  Biquad crack_hp = Biquad::HighPass(kRateF, 1500);
  Biquad rumble1 = Biquad::LowPass(kRateF, 180), rumble2 = rumble1;
  Biquad debris_band = Biquad::BandPass(kRateF, 3200, 1.5f);
  synth::OnePole swell(kRateF, 4);
  double boom_phase = 0;
  float debris_env = 0;
  const float debris_keep = std::exp(-1.0f / (0.004f * kRateF));
  for (int i = 0; i < n; ++i) {
    const float t = i / kRateF;
    const float w = noise.White();
    const float crack = crack_hp.Process(w) * std::exp(-t / 0.012f) * 1.2f;
    boom_phase += (30 + 70 * std::exp(-t / 0.15f)) / kRateF;
    const float boom = synth::SinCycles(boom_phase) * std::exp(-t / 0.6f);
    // Slow random swells keep the rumble from sounding like plain filtered noise.
    const float wobble = 0.7f + 0.6f * std::abs(swell.Process(noise.White() * 8));
    const float rumble = rumble2.Process(rumble1.Process(w)) * 6 * std::exp(-t / 0.9f) * wobble;
    if (t > 0.12f && noise.Uniform() < 40 * std::exp(-t / 0.7f) / kRateF)
      debris_env += 0.5f + noise.Uniform();
    debris_env *= debris_keep;
    const float debris = debris_band.Process(w * debris_env) * 2;
    out[i] = crack + boom + rumble + debris;
  }
  synth::SoftClip(out, 2.5f);
  synth::FadeOut(out, synth::SamplesFor(0.4f, kRate));
  synth::NormalizePeak(out, kMaxPeak);
  return out;
}

Buffer RenderTurboWhistle() {
  constexpr float kSeconds = kWhistleSeconds;
  const int n = synth::SamplesFor(kSeconds, kRate);
  const float tone_hz = LoopHz(2900, kSeconds);
  const float vibrato_hz = LoopHz(5, kSeconds);
  synth::Noise noise(0x7u);
  Buffer out(n);
  for (int i = 0; i < n; ++i) {
    const double t = i / static_cast<double>(kRate);
    // Vibrato as a phase offset that returns to zero at the seam.
    const double phase =
        tone_hz * t + 4.0 / (kTwoPi * vibrato_hz) * std::sin(kTwoPi * vibrato_hz * t);
    out[i] = static_cast<float>(std::sin(kTwoPi * phase) + 0.2 * std::sin(2 * kTwoPi * phase));
  }
  Buffer air(n);
  for (float& x : air) x = noise.White();
  Biquad band = Biquad::BandPass(kRateF, 3600, 2.5f);
  synth::ApplyLooped(air, band);
  NormalizeComponent(air);
  for (int i = 0; i < n; ++i) out[i] = 0.6f * out[i] + 0.35f * air[i];
  synth::NormalizeRms(out, kEngineRms, kMaxPeak);
  return out;
}

Buffer RenderBlowOff() {
  constexpr float kSeconds = kBlowOffSeconds;
  const int n = synth::SamplesFor(kSeconds, kRate);
  synth::Noise noise(0x5u);
  Buffer out(n);
  Biquad band = Biquad::BandPass(kRateF, 4000, 1.2f);
  for (int i = 0; i < n; ++i) {
    const float t = i / kRateF;
    if (i % 32 == 0)
      band.Retune(Biquad::BandPass(kRateF, 1500 + 2500 * std::exp(-t / 0.25f), 1.2f));
    const float attack = std::min(1.0f, t / 0.01f);
    // The compressor flutters as the valve lets go.
    const float flutter =
        1 - 0.5f * std::exp(-t / 0.3f) * (0.5f + 0.5f * std::sin(kTwoPi * 22 * t));
    out[i] = band.Process(noise.White()) * attack * std::exp(-t / 0.22f) * flutter;
  }
  synth::FadeOut(out, synth::SamplesFor(0.1f, kRate));
  synth::NormalizePeak(out, 0.8f);
  return out;
}

// ---- Registration

std::optional<EngineSoundKind> KindOfClipName(std::string_view name) {
  if (!name.starts_with("engine/")) return std::nullopt;
  name.remove_prefix(7);
  const size_t slash = name.find('/');
  return ParseEngineSoundKind(name.substr(0, slash));
}

void RegisterAll(const std::vector<AudioClipPtr>& clips) {
  for (const AudioClipPtr& clip : clips) AudioClips::Register(clip);
}

}  // namespace

std::string_view EngineSoundKindName(EngineSoundKind kind) {
  switch (kind) {
    case EngineSoundKind::turbo_diesel:
      return "turbo_diesel";
    case EngineSoundKind::alcohol_v8:
      return "alcohol_v8";
    case EngineSoundKind::turbine:
      return "turbine";
    case EngineSoundKind::allison_v12:
      return "allison_v12";
    case EngineSoundKind::radial:
      return "radial";
    case EngineSoundKind::garden_single:
      return "garden_single";
  }
  return "turbo_diesel";
}

std::optional<EngineSoundKind> ParseEngineSoundKind(std::string_view name) {
  for (EngineSoundKind kind : kAllEngineSoundKinds)
    if (EngineSoundKindName(kind) == name) return kind;
  return std::nullopt;
}

EngineSoundKind EngineSoundKindFor(const Drivetrain& drivetrain) {
  if (drivetrain.is_diesel_truck || drivetrain.has_turbo) return EngineSoundKind::turbo_diesel;
  if (drivetrain.is_alchohol_tractor || drivetrain.has_supercharger)
    return EngineSoundKind::alcohol_v8;
  return EngineSoundKind::turbo_diesel;
}

std::string EngineClipName(EngineSoundKind kind, std::string_view part) {
  return "engine/" + std::string(EngineSoundKindName(kind)) + "/" + std::string(part);
}

namespace {

// The four parts of an engine's sound, in the order SynthesizeEngineSounds gives them.
constexpr std::string_view kEngineParts[] = {"loop", "launch", "pull", "rundown"};

const EngineRun& RunOf(const EngineRecipe& r, int part) {
  switch (part) {
    case 0:
      return r.loop;
    case 1:
      return r.launch;
    case 2:
      return r.pull;
    default:
      return r.rundown;
  }
}

// One part of an engine's sound; each part has a seed of its own, so a part
// comes out the same whether it is made alone or with the others.
Buffer RenderEnginePart(EngineSoundKind kind, int part) {
  const EngineRecipe& r = GameEngineRecipe(kind);
  Buffer out = Render(r, RunOf(r, part), static_cast<uint32_t>(part + 1));
  if (part == 1) {
    synth::FadeIn(out, synth::SamplesFor(0.03f, kRate));
    // The launch is still heard, fading, when it ends; the run-down leads into the loop.
    synth::FadeOut(out, synth::SamplesFor(0.4f, kRate));
  } else if (part == 3) {
    synth::FadeIn(out, synth::SamplesFor(0.03f, kRate));
    synth::FadeOut(out, synth::SamplesFor(0.3f, kRate));
  }
  return out;
}

// The engine's clips with their samples made the first time they are read:
// a headless pull asks only for their lengths.
std::vector<AudioClipPtr> LazyEngineSounds(EngineSoundKind kind) {
  const EngineRecipe& r = GameEngineRecipe(kind);
  std::vector<AudioClipPtr> clips;
  for (int part = 0; part < 4; ++part) {
    const int frames = synth::SamplesFor(RunOf(r, part).seconds, kRate);
    clips.push_back(
        std::make_shared<AudioClip>(EngineClipName(kind, kEngineParts[part]), frames, kRate,
                                    [kind, part] { return RenderEnginePart(kind, part); }));
  }
  return clips;
}

}  // namespace

std::vector<AudioClipPtr> SynthesizeEngineSounds(EngineSoundKind kind) {
  std::vector<AudioClipPtr> clips;
  for (int part = 0; part < 4; ++part)
    clips.push_back(synth::MakeClip(EngineClipName(kind, kEngineParts[part]),
                                    RenderEnginePart(kind, part), kRate));
  return clips;
}

namespace {

// The effects with their samples rendered the first time they are read.
std::vector<AudioClipPtr> LazyEffectSounds() {
  const auto lazy = [](const char* name, float seconds, Buffer (*render)()) -> AudioClipPtr {
    return std::make_shared<AudioClip>(name, synth::SamplesFor(seconds, kRate), kRate, render);
  };
  return {lazy("effects/explosion", kExplosionSeconds, &RenderExplosion),
          lazy("engine/turbo/whistle", kWhistleSeconds, &RenderTurboWhistle),
          lazy("engine/turbo/blow_off", kBlowOffSeconds, &RenderBlowOff)};
}

}  // namespace

std::vector<AudioClipPtr> SynthesizeEffectSounds() {
  return {synth::MakeClip("effects/explosion", RenderExplosion(), kRate),
          synth::MakeClip("engine/turbo/whistle", RenderTurboWhistle(), kRate),
          synth::MakeClip("engine/turbo/blow_off", RenderBlowOff(), kRate)};
}

std::vector<AudioClipPtr> SynthesizeAllGameSounds() {
  std::vector<AudioClipPtr> all;
  for (EngineSoundKind kind : kAllEngineSoundKinds) {
    std::vector<AudioClipPtr> clips = SynthesizeEngineSounds(kind);
    all.insert(all.end(), clips.begin(), clips.end());
  }
  std::vector<AudioClipPtr> effects = SynthesizeEffectSounds();
  all.insert(all.end(), effects.begin(), effects.end());
  all.push_back(SynthesizeGarageMusic());
  return all;
}

void RegisterGameSounds() {
  AudioClips::SetProvider("vehicle_sounds", [](std::string_view name) {
    if (std::optional<EngineSoundKind> kind = KindOfClipName(name)) {
      RegisterAll(LazyEngineSounds(*kind));
      return true;
    }
    if (name == "effects/explosion" || name.starts_with("engine/turbo/")) {
      RegisterAll(LazyEffectSounds());
      return true;
    }
    if (name == "music/garage") {
      AudioClips::Register(LazyGarageMusic());
      return true;
    }
    return false;
  });
}

void ApplyEngineSounds(SoundController& sound, EngineSoundKind kind) {
  sound.engineThrottle = AudioClips::Get(EngineClipName(kind, "loop"));
  sound.engineStart = AudioClips::Get(EngineClipName(kind, "launch"));
  sound.enginePull = AudioClips::Get(EngineClipName(kind, "pull"));
  sound.engineStop = AudioClips::Get(EngineClipName(kind, "rundown"));
  sound.engineExplosion = AudioClips::Get("effects/explosion");
  sound.turboWhistle = AudioClips::Get("engine/turbo/whistle");
  sound.turboBlowOff = AudioClips::Get("engine/turbo/blow_off");
}

}  // namespace fp
