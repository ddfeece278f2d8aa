// The garage tune: eight bars of easy country rock in G at 120 beats a minute,
// with a lead line, a walking bass, strummed chords and a drum kit, made so its
// end runs straight back into its start.
#include "content/vehicle_sounds.h"
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

using synth::Biquad;
using synth::Buffer;

constexpr int kRate = 32000;
constexpr float kRateF = static_cast<float>(kRate);
constexpr float kBeat = 0.5f;  // s at 120 beats a minute
constexpr int kBars = 8;
constexpr float kSeconds = kBars * 4 * kBeat;

int At(float beat) {
  return synth::SamplesFor(beat * kBeat, kRate);
}

struct Note {
  float beat, beats;
  int midi;
};

// The lead, bar by bar: it climbs through the first four bars, answers in the
// relative minor and comes home on the tonic with a pickup into bar one.
constexpr Note kLead[] = {
    {0, 1, 74},        {1, 0.5f, 71},     {1.5f, 0.5f, 74},  {2, 1, 79},       {3, 0.5f, 76},
    {3.5f, 0.5f, 74},  {4, 1, 76},        {5, 0.5f, 72},     {5.5f, 0.5f, 76}, {6, 1.5f, 79},
    {7.5f, 0.5f, 76},  {8, 1, 78},        {9, 0.5f, 74},     {9.5f, 0.5f, 76}, {10, 1, 78},
    {11, 1, 81},       {12, 2, 79},       {14, 1, 74},       {15, 1, 71},      {16, 1, 71},
    {17, 0.5f, 76},    {17.5f, 0.5f, 79}, {18, 1, 83},       {19, 0.5f, 81},   {19.5f, 0.5f, 79},
    {20, 1, 76},       {21, 0.5f, 79},    {21.5f, 0.5f, 76}, {22, 2, 72},      {24, 0.5f, 74},
    {24.5f, 0.5f, 76}, {25, 0.5f, 78},    {25.5f, 0.5f, 81}, {26, 1, 79},      {27, 1, 78},
    {28, 1.5f, 79},    {29.5f, 0.5f, 74}, {30, 1, 71},       {31, 1, 69},
};

struct Chord {
  int bass_root;  // midi
  int notes[4];   // the strummed voicing
};
constexpr Chord kChords[kBars] = {
    {43, {55, 59, 62, 67}},  // G
    {48, {48, 55, 60, 64}},  // C
    {50, {50, 57, 62, 66}},  // D
    {43, {55, 59, 62, 67}},  // G
    {40, {52, 59, 64, 67}},  // Em
    {48, {48, 55, 60, 64}},  // C
    {50, {50, 57, 62, 66}},  // D
    {43, {55, 59, 62, 67}},  // G
};

Buffer LeadNote(float hz, float seconds) {
  constexpr float kRelease = 0.12f;
  Buffer out = synth::Silence(seconds + kRelease, kRate);
  synth::Oscillator pulse(synth::Oscillator::Shape::square, 0.25f);
  synth::OnePole tone1(kRateF, 2800), tone2(kRateF, 3400);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = i / kRateF;
    // A little vibrato once the note has settled, as a player would add.
    const float depth = std::min(1.0f, std::max(0.0f, (t - 0.15f) / 0.2f)) * 0.012f;
    const float f = hz * (1 + depth * synth::SinCycles(5.5 * t));
    const float env = synth::Adsr(t, seconds, 0.008f, 0.1f, 0.7f, kRelease);
    out[i] = tone2.Process(tone1.Process(pulse.Next(f, kRateF))) * env;
  }
  return out;
}

Buffer BassNote(float hz, float seconds) {
  constexpr float kRelease = 0.06f;
  Buffer out = synth::Silence(seconds + kRelease, kRate);
  synth::Oscillator tri(synth::Oscillator::Shape::triangle), saw(synth::Oscillator::Shape::saw);
  Biquad low = Biquad::LowPass(kRateF, 900, 0.8f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = i / kRateF;
    const float env = synth::Adsr(t, seconds, 0.005f, 0.1f, 0.7f, kRelease);
    out[i] = low.Process(0.8f * tri.Next(hz, kRateF) + 0.3f * saw.Next(hz, kRateF)) * env;
  }
  return out;
}

Buffer Kick() {
  Buffer out = synth::Silence(0.4f, kRate);
  synth::Noise noise(0x4b1cu);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = i / kRateF;
    phase += (45 + 90 * std::exp(-t / 0.04f)) / kRateF;
    out[i] = synth::SinCycles(phase) * std::exp(-t / 0.22f) +
             0.3f * noise.White() * std::exp(-t / 0.002f);
  }
  return out;
}

Buffer Snare(uint32_t seed) {
  Buffer out = synth::Silence(0.3f, kRate);
  synth::Noise noise(seed);
  Biquad band = Biquad::BandPass(kRateF, 1800, 0.7f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = i / kRateF;
    out[i] = 2.5f * band.Process(noise.White()) * std::exp(-t / 0.12f) +
             0.5f * synth::SinCycles(190.0 * t) * std::exp(-t / 0.05f);
  }
  return out;
}

Buffer Hat(uint32_t seed) {
  Buffer out = synth::Silence(0.1f, kRate);
  synth::Noise noise(seed);
  Biquad high = Biquad::HighPass(kRateF, 7000);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = high.Process(noise.White()) * std::exp(-(i / kRateF) / 0.025f);
  return out;
}

void AddBass(Buffer& bus) {
  for (int bar = 0; bar < kBars; ++bar) {
    const int root = kChords[bar].bass_root;
    const int next = kChords[(bar + 1) % kBars].bass_root;
    const int fifth = root < 45 ? root + 7 : root - 5;
    // Root, fifth, root, fifth, and a step into the next bar's root.
    const int approach = next > root ? next - 1 : next + 2;
    const Note line[] = {{0, 0.9f, root},
                         {1, 0.9f, fifth},
                         {2, 0.9f, root},
                         {3, 0.45f, fifth},
                         {3.5f, 0.45f, approach}};
    for (const Note& n : line) {
      synth::MixIntoLooped(bus, BassNote(synth::MidiToHz(n.midi), n.beats * kBeat),
                           At(bar * 4 + n.beat), 0.35f);
    }
  }
}

void AddStrums(Buffer& bus) {
  uint32_t seed = 100;
  for (int bar = 0; bar < kBars; ++bar) {
    for (float beat : {1.0f, 3.0f}) {
      // Strings are struck low to high, 12 ms apart, like a down-strum.
      for (int s = 0; s < 4; ++s) {
        Buffer string = synth::Pluck(synth::MidiToHz(kChords[bar].notes[s]), 0.45f, kRate, 0.993f,
                                     0.55f, seed++);
        synth::FadeOut(string, synth::SamplesFor(0.08f, kRate));
        synth::MixIntoLooped(bus, string, At(bar * 4 + beat) + synth::SamplesFor(0.012f * s, kRate),
                             0.22f);
      }
    }
  }
}

void AddDrums(Buffer& bus) {
  const Buffer kick = Kick();
  for (int bar = 0; bar < kBars; ++bar) {
    const float b = bar * 4.0f;
    synth::MixIntoLooped(bus, kick, At(b), 0.55f);
    synth::MixIntoLooped(bus, kick, At(b + 2), 0.5f);
    // Every fourth bar pushes into the next with an extra kick and snare.
    if (bar % 4 == 3) {
      synth::MixIntoLooped(bus, kick, At(b + 2.5f), 0.4f);
      synth::MixIntoLooped(bus, Snare(900 + bar), At(b + 3.5f), 0.25f);
    }
    synth::MixIntoLooped(bus, Snare(700 + bar), At(b + 1), 0.35f);
    synth::MixIntoLooped(bus, Snare(800 + bar), At(b + 3), 0.35f);
    for (int e = 0; e < 8; ++e)
      synth::MixIntoLooped(bus, Hat(500 + bar * 8 + e), At(b + e * 0.5f), e % 2 ? 0.14f : 0.09f);
  }
}

}  // namespace

AudioClipPtr SynthesizeGarageMusic() {
  const int n = synth::SamplesFor(kSeconds, kRate);
  Buffer lead(n), band(n);
  for (const Note& note : kLead) {
    synth::MixIntoLooped(lead, LeadNote(synth::MidiToHz(note.midi), note.beats * kBeat * 0.95f),
                         At(note.beat), 0.3f);
  }
  // A dotted-eighth echo gives the lead some room.
  synth::EchoLooped(lead, At(0.75f), 0.3f, 0.3f);
  AddBass(band);
  AddStrums(band);
  AddDrums(band);
  for (int i = 0; i < n; ++i) band[i] += lead[i];
  synth::SoftClip(band, 1.1f);
  synth::NormalizePeak(band, 0.85f);
  return synth::MakeClip("music/garage", std::move(band), kRate);
}

// The same tune with its samples rendered the first time they are read: the
// garage scene holds it from the start, but only a player with sound hears it.
AudioClipPtr LazyGarageMusic() {
  return std::make_shared<AudioClip>("music/garage", synth::SamplesFor(kSeconds, kRate), kRate,
                                     [] { return SynthesizeGarageMusic()->floatData(); });
}

}  // namespace fp
