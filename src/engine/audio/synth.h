#pragma once

#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Building blocks for sounds made by code: noise, oscillators, filters,
// envelopes, curves and buffer operations. Everything is deterministic for a
// given seed, so a clip is the same in every run and on every machine.
namespace fp::synth {

using Buffer = std::vector<float>;

constexpr double kTwoPi = 6.283185307179586;

int SamplesFor(float seconds, int sample_rate);
Buffer Silence(float seconds, int sample_rate);
float MidiToHz(float note);  // 69 is A4, 440 Hz

// sin(2 pi phase) for a phase in cycles, by a polynomial: within 1e-6 of
// std::sin and several times faster, which counts at millions of samples.
inline float SinCycles(double phase) {
  // The nearest whole cycle, without a call to floor (which is one without SSE4.1).
  const double shifted = phase + 0.5;
  double whole = static_cast<double>(static_cast<long long>(shifted));
  if (whole > shifted) whole -= 1;
  double x = phase - whole;  // -0.5 .. 0.5
  if (x > 0.25) x = 0.5 - x;
  if (x < -0.25) x = -0.5 - x;
  const float y = static_cast<float>(kTwoPi * x);
  const float y2 = y * y;
  // Taylor terms to y^11, by Horner's rule.
  return y * (1 + y2 * (-1.6666667e-1f +
                        y2 * (8.3333333e-3f +
                              y2 * (-1.9841270e-4f + y2 * (2.7557319e-6f - y2 * 2.5052108e-8f)))));
}
// A saturation curve shaped like tanh (within 0.03 of it), exactly +-1 beyond +-3.
inline float SoftTanh(float x) {
  if (x <= -3) return -1;
  if (x >= 3) return 1;
  const float x2 = x * x;
  // Clamped, since rounding can take it a hair past 1 just short of 3.
  return std::clamp(x * (27 + x2) / (27 + 9 * x2), -1.0f, 1.0f);
}

// xorshift32: fast and the same everywhere, unlike the standard distributions.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t NextBits();
  float Uniform() { return (NextBits() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float White() { return Uniform() * 2 - 1; }                           // [-1, 1)
  float Range(float a, float b) { return a + (b - a) * Uniform(); }

 private:
  uint32_t state_;
};

// A waveform oscillator with band-limited edges (polyBLEP), so bright shapes
// do not alias. The phase is in cycles, 0..1.
class Oscillator {
 public:
  enum class Shape { sine, triangle, saw, square };
  explicit Oscillator(Shape shape, float pulse_width = 0.5f) : shape_(shape), width_(pulse_width) {}
  // The next sample at `frequency`, Hz; the phase advances by frequency / rate.
  float Next(float frequency, float sample_rate);
  double phase = 0;

 private:
  Shape shape_;
  float width_;
};

// One second-order section (the audio EQ cookbook's designs).
class Biquad {
 public:
  static Biquad LowPass(float sample_rate, float hz, float q = 0.7071f);
  static Biquad HighPass(float sample_rate, float hz, float q = 0.7071f);
  // Peak gain 1 at `hz`; `q` sets how long it rings after a click.
  static Biquad BandPass(float sample_rate, float hz, float q);
  static Biquad Peak(float sample_rate, float hz, float q, float gain_db);

  float Process(float x) {
    const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }
  // Takes the other filter's response and keeps this one's state, for sweeps.
  void Retune(const Biquad& other);
  void Reset() { x1_ = x2_ = y1_ = y2_ = 0; }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A one-pole low-pass: smoothing and gentle tone control.
class OnePole {
 public:
  OnePole(float sample_rate, float hz);
  float Process(float x) { return y_ += k_ * (x - y_); }

 private:
  float k_;
  float y_ = 0;
};

// Takes out the constant part of a signal (below about 10 Hz at 32 kHz).
class DcBlocker {
 public:
  float Process(float x) {
    const float y = x - x1_ + 0.998f * y1_;
    x1_ = x;
    y1_ = y;
    return y;
  }

 private:
  float x1_ = 0, y1_ = 0;
};

// Attack, decay, sustain, release: the level at `t` s after a note starts that
// is held for `gate` s.
float Adsr(float t, float gate, float attack, float decay, float sustain, float release);

// A piecewise-linear function of time through (t, value) points; flat before
// the first point and after the last.
class Curve {
 public:
  Curve(std::initializer_list<std::pair<float, float>> points);
  explicit Curve(std::vector<std::pair<float, float>> points);
  explicit Curve(float constant) : points_{{0.0f, constant}} {}
  float At(float t) const;
  // The curve at every sample of `samples` at `sample_rate`, in one sweep.
  std::vector<float> Sampled(int samples, int sample_rate) const;

 private:
  std::vector<std::pair<float, float>> points_;
};

// A plucked string (Karplus-Strong): `damping` near 1 rings long, lower dies soon.
Buffer Pluck(float frequency, float seconds, int sample_rate, float damping, float brightness,
             uint32_t seed);

// ---- Buffers
void MixInto(Buffer& dst, const Buffer& src, int offset, float gain);
// As MixInto, with what runs past the end of `dst` coming in again at its start,
// for loops whose notes ring over the seam.
void MixIntoLooped(Buffer& dst, const Buffer& src, int offset, float gain);
void Scale(Buffer& buffer, float gain);
// tanh saturation, normalised so a full-scale input stays full scale.
void SoftClip(Buffer& buffer, float drive);
float Peak(const Buffer& buffer);
float Rms(const Buffer& buffer);
void NormalizePeak(Buffer& buffer, float peak);
// Scales to `rms`, or less where that would take a sample beyond `max_peak`.
void NormalizeRms(Buffer& buffer, float rms, float max_peak);
void FadeIn(Buffer& buffer, int samples);
void FadeOut(Buffer& buffer, int samples);

// Runs `filter` (anything with Process(float)) over the buffer.
template <typename Filter>
void Apply(Buffer& buffer, Filter& filter) {
  for (float& x : buffer) x = filter.Process(x);
}
// Runs `filter` over the buffer as if the buffer repeated for ever: a first pass
// over the buffer's last `warm_up` samples (all of it when negative) brings the
// filter into the state the loop's end leaves it in, so the result loops without
// a click. A warm-up some times longer than the filter's ring is enough.
template <typename Filter>
void ApplyLooped(Buffer& buffer, Filter& filter, int warm_up = -1) {
  const size_t size = buffer.size();
  const size_t from = warm_up < 0 || static_cast<size_t>(warm_up) >= size ? 0 : size - warm_up;
  for (size_t i = from; i < size; ++i) filter.Process(buffer[i]);
  Apply(buffer, filter);
}
// A feedback echo that wraps around the end of a loop.
void EchoLooped(Buffer& buffer, int delay_samples, float feedback, float wet);

// The largest jump between neighbouring samples, and the jump from the last
// sample back to the first: a seamless loop's seam is no larger than its
// ordinary steps.
float LargestStep(const Buffer& buffer);
float SeamStep(const Buffer& buffer);

AudioClipPtr MakeClip(std::string name, Buffer samples, int sample_rate);

}  // namespace fp::synth
