/*
 * Makes sounds as buffers of float samples and reshapes them in place. Noise, oscillators and the
 * plucked string produce samples, filters and envelopes shape them, and the buffer functions mix,
 * level, fade and echo the result until MakeClip moves it into a shared clip. Noise, Oscillator
 * and the filters carry state from one sample to the next, so their calls must come in sample
 * order. Most functions work on plain sample counts, so a caller has to keep to one sample rate
 * throughout.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fp::synth {
namespace {

// The correction of a step at `t` (cycles) for a phase step of `dt`.
float PolyBlep(double t, double dt) {
  // Just after the step, x runs from 0 to 1 and the correction from -1 to 0. A saw at phase 0 is
  // -1 - (-1) = 0, the middle of its jump. With `dt` 0 neither branch is taken, so nothing divides
  // by zero.
  if (t < dt) {
    const double x = t / dt;
    return static_cast<float>(x + x - x * x - 1);
  }
  // The last sample before the step: x runs from -1 to 0 and the correction climbs from 0 to 1,
  // for example 0.25 at x = -0.5.
  if (t > 1 - dt) {
    const double x = (t - 1) / dt;
    return static_cast<float>(x * x + x + x + 1);
  }
  return 0;
}

struct Omega {
  float cos_w, sin_w;
};

// Keeps the frequency above zero and below half the sample rate, where the sine stays positive and
// the designs below stay stable. At 32000 Hz a request for 20000 Hz becomes 15680.
Omega OmegaOf(float sample_rate, float hz) {
  const float limited = std::clamp(hz, 1.0f, 0.49f * sample_rate);
  const double w = kTwoPi * limited / sample_rate;
  return {static_cast<float>(std::cos(w)), static_cast<float>(std::sin(w))};
}

}  // namespace

int SamplesFor(float seconds, int sample_rate) {
  // Rounds to the nearest sample; a negative length gives 0, so Silence then returns an empty
  // buffer.
  return std::max(0, static_cast<int>(std::lround(seconds * sample_rate)));
}

Buffer Silence(float seconds, int sample_rate) {
  return Buffer(SamplesFor(seconds, sample_rate));
}

float MidiToHz(float note) {
  // Twelve notes double the frequency: 81 gives 880 Hz, 57 gives 220. Fractions of a note work
  // too.
  return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

uint32_t Noise::NextBits() {
  // Each step can be undone, so a state other than zero never becomes zero. Zero would stay zero
  // for ever, which is why the constructor replaces that seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

float Oscillator::Next(float frequency, float sample_rate) {
  // At most half a cycle per sample, so the single subtraction at the end is enough to wrap the
  // phase. A negative frequency holds the phase still.
  const double dt = std::clamp(static_cast<double>(frequency) / sample_rate, 0.0, 0.5);
  const double t = phase;
  float out = 0;
  switch (shape_) {
    case Shape::sine:
      out = SinCycles(t);
      break;
    case Shape::triangle:
      // Runs from -1 at phase 0 to 1 at 0.5 and back. It has corners but no jumps, so it needs no
      // step correction.
      out = static_cast<float>(1 - 4 * std::abs(t - 0.5));
      break;
    case Shape::saw:
      // The saw falls where the phase wraps, so the correction for a rising step is subtracted.
      out = static_cast<float>(2 * t - 1) - PolyBlep(t, dt);
      break;
    case Shape::square: {
      out = t < width_ ? 1.0f : -1.0f;
      out += PolyBlep(t, dt);
      // The square rises at phase 0 and falls at `width_`. Shifting the phase puts the fall at 0:
      // with width 0.5 and t = 0.5, fmod(1, 1) is 0.
      out -= PolyBlep(std::fmod(t + 1 - width_, 1.0), dt);
      break;
    }
  }
  phase += dt;
  if (phase >= 1) phase -= 1;
  return out;
}

Biquad Biquad::LowPass(float sample_rate, float hz, float q) {
  const Omega w = OmegaOf(sample_rate, hz);
  // A larger `q` makes alpha smaller and the resonance narrower. The coefficients are all divided
  // by a0 here so that Process needs no division.
  const float alpha = w.sin_w / (2 * q);
  const float a0 = 1 + alpha;
  Biquad f;
  f.b0_ = (1 - w.cos_w) / 2 / a0;
  f.b1_ = (1 - w.cos_w) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * w.cos_w / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::HighPass(float sample_rate, float hz, float q) {
  const Omega w = OmegaOf(sample_rate, hz);
  const float alpha = w.sin_w / (2 * q);
  const float a0 = 1 + alpha;
  Biquad f;
  // The three b coefficients add up to zero, so a constant input dies away to nothing.
  f.b0_ = (1 + w.cos_w) / 2 / a0;
  f.b1_ = -(1 + w.cos_w) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * w.cos_w / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::BandPass(float sample_rate, float hz, float q) {
  const Omega w = OmegaOf(sample_rate, hz);
  const float alpha = w.sin_w / (2 * q);
  const float a0 = 1 + alpha;
  Biquad f;
  f.b0_ = alpha / a0;
  f.b1_ = 0;
  f.b2_ = -alpha / a0;
  f.a1_ = -2 * w.cos_w / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::Peak(float sample_rate, float hz, float q, float gain_db) {
  const Omega w = OmegaOf(sample_rate, hz);
  const float alpha = w.sin_w / (2 * q);
  // The square root of the linear gain, because it counts once in the numerator and once in the
  // denominator. For 6 dB it is about 1.41, giving a gain of about 2 at `hz`; for 0 dB both halves
  // are equal and the signal passes unchanged.
  const float a = std::pow(10.0f, gain_db / 40);
  const float a0 = 1 + alpha / a;
  Biquad f;
  f.b0_ = (1 + alpha * a) / a0;
  f.b1_ = -2 * w.cos_w / a0;
  f.b2_ = (1 - alpha * a) / a0;
  f.a1_ = -2 * w.cos_w / a0;
  f.a2_ = (1 - alpha / a) / a0;
  return f;
}

void Biquad::Retune(const Biquad& other) {
  // Copies the coefficients alone. Assigning the whole filter would also replace the past samples,
  // and a sweep would click at each change.
  b0_ = other.b0_;
  b1_ = other.b1_;
  b2_ = other.b2_;
  a1_ = other.a1_;
  a2_ = other.a2_;
}

// The share of the remaining distance covered per sample. The exponential keeps it between 0 and 1
// however high `hz` is, so the output cannot overshoot; at 0 Hz or less it is 0 and the output
// stays at 0.
OnePole::OnePole(float sample_rate, float hz)
    : k_(static_cast<float>(1 - std::exp(-kTwoPi * std::max(hz, 0.0f) / sample_rate))) {}

float Adsr(float t, float gate, float attack, float decay, float sustain, float release) {
  if (t < 0) return 0;
  // The level while the note is held. A decay of 0 never reaches the division, since its range is
  // then empty.
  auto held = [&](float u) {
    if (u < attack) return attack > 0 ? u / attack : 1.0f;
    if (u < attack + decay) return 1 - (1 - sustain) * (u - attack) / decay;
    return sustain;
  };
  if (t < gate) return held(t);
  if (release <= 0) return 0;
  // Falls from the level reached at the gate, not from `sustain`, so a note let go during its
  // attack does not jump. With attack 0.1, gate 0.05 and release 0.2, the level at 0.15 s is 0.5 *
  // (1 - 0.1 / 0.2) = 0.25.
  return std::max(0.0f, held(gate) * (1 - (t - gate) / release));
}

Curve::Curve(std::initializer_list<std::pair<float, float>> points)
    : Curve(std::vector<std::pair<float, float>>(points)) {}

Curve::Curve(std::vector<std::pair<float, float>> points) : points_(std::move(points)) {
  // At and Sampled rely on rising times. The points are never left empty either, so front() and
  // back() are valid.
  std::sort(points_.begin(), points_.end());
  if (points_.empty()) points_.push_back({0.0f, 0.0f});
}

float Curve::At(float t) const {
  if (t <= points_.front().first) return points_.front().second;
  for (size_t i = 1; i < points_.size(); ++i) {
    const auto& [t1, v1] = points_[i];
    if (t <= t1) {
      const auto& [t0, v0] = points_[i - 1];
      // Through (0, 0) and (2, 10), t = 0.5 gives 2.5. Where two points share a time, the first
      // holds at that very time and the last just after it.
      return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
  }
  return points_.back().second;
}

std::vector<float> Curve::Sampled(int samples, int sample_rate) const {
  std::vector<float> out(std::max(samples, 0));
  // Only moves forward, since the time only grows, so no sample searches from the start again.
  size_t next = 0;  // the first point after the current time
  for (int i = 0; i < samples; ++i) {
    const float t = static_cast<float>(i) / sample_rate;
    while (next < points_.size() && points_[next].first < t) ++next;
    if (next == 0) {
      out[i] = points_.front().second;
    } else if (next == points_.size()) {
      out[i] = points_.back().second;
    } else {
      const auto& [t0, v0] = points_[next - 1];
      const auto& [t1, v1] = points_[next];
      out[i] = t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
  }
  return out;
}

Buffer Pluck(float frequency, float seconds, int sample_rate, float damping, float brightness,
             uint32_t seed) {
  Buffer out = Silence(seconds, sample_rate);
  if (out.empty() || frequency <= 0) return out;
  // The loop's averaging filter delays by half a sample, so read that much sooner.
  const double period = std::max(2.0, static_cast<double>(sample_rate) / frequency - 0.5);
  // The delay is rarely a whole number of samples, and rounding it would put the string out of
  // tune. 440 Hz at 32000 gives about 72.23: 72 whole and 0.23 interpolated.
  const int whole = static_cast<int>(period);
  const float frac = static_cast<float>(period - whole);
  Noise noise(seed);
  OnePole tone(static_cast<float>(sample_rate), 200 + 12000 * std::clamp(brightness, 0.0f, 1.0f));
  // One period of filtered noise is the pluck itself; the rest of the buffer is made by feeding it
  // back.
  const int burst = std::min(static_cast<int>(out.size()), whole + 1);
  for (int n = 0; n < burst; ++n) out[n] = tone.Process(noise.White());
  auto at = [&](int i) { return i >= 0 ? out[i] : 0.0f; };
  for (int n = burst; n < static_cast<int>(out.size()); ++n) {
    // `a` is the output one period ago and `b` the sample before that. Averaging them wears down
    // high partials first, and `damping` shrinks the whole on each round.
    const float a = at(n - whole) * (1 - frac) + at(n - whole - 1) * frac;
    const float b = at(n - whole - 1) * (1 - frac) + at(n - whole - 2) * frac;
    out[n] = damping * 0.5f * (a + b);
  }
  return out;
}

void MixInto(Buffer& dst, const Buffer& src, int offset, float gain) {
  for (size_t i = 0; i < src.size(); ++i) {
    // A negative offset drops the start of `src`: -3 skips its first three samples. What passes
    // the end is cut off, as `dst` never grows.
    const long long n = offset + static_cast<long long>(i);
    if (n < 0) continue;
    if (n >= static_cast<long long>(dst.size())) break;
    dst[n] += gain * src[i];
  }
}

void MixIntoLooped(Buffer& dst, const Buffer& src, int offset, float gain) {
  if (dst.empty()) return;
  const long long size = static_cast<long long>(dst.size());
  // The second modulo brings negative offsets into range: -3 in a buffer of 10 starts at 7.
  long long n = (offset % size + size) % size;
  size_t i = 0;
  while (i < src.size()) {
    // One straight run up to the end of `dst`, then on from its start.
    const size_t run = std::min<size_t>(src.size() - i, static_cast<size_t>(size - n));
    for (size_t j = 0; j < run; ++j) dst[n + j] += gain * src[i + j];
    i += run;
    n = 0;
  }
}

void Scale(Buffer& buffer, float gain) {
  for (float& x : buffer) x *= gain;
}

void SoftClip(Buffer& buffer, float drive) {
  if (drive <= 0) return;
  // Brings an input of 1 back to exactly 1. Quiet samples still get louder, about three times at a
  // drive of 3.
  const float norm = 1 / SoftTanh(drive);
  for (float& x : buffer) x = SoftTanh(drive * x) * norm;
}

float Peak(const Buffer& buffer) {
  float peak = 0;
  for (float x : buffer) peak = std::max(peak, std::abs(x));
  return peak;
}

float Rms(const Buffer& buffer) {
  if (buffer.empty()) return 0;
  double sum = 0;
  for (float x : buffer) sum += static_cast<double>(x) * x;
  return static_cast<float>(std::sqrt(sum / buffer.size()));
}

void NormalizePeak(Buffer& buffer, float peak) {
  const float p = Peak(buffer);
  if (p > 0) Scale(buffer, peak / p);
}

void NormalizeRms(Buffer& buffer, float rms, float max_peak) {
  const float r = Rms(buffer);
  const float p = Peak(buffer);
  if (r <= 0 || p <= 0) return;
  // The smaller factor wins. With RMS 0.1, peak 0.8, a target of 0.2 and a limit of 0.9, the scale
  // is 1.125 and not 2.
  Scale(buffer, std::min(rms / r, max_peak / p));
}

void FadeIn(Buffer& buffer, int samples) {
  const int n = std::min(samples, static_cast<int>(buffer.size()));
  // The first sample becomes 0; four samples get 0, 0.25, 0.5 and 0.75. A count of zero or less
  // changes nothing.
  for (int i = 0; i < n; ++i) buffer[i] *= static_cast<float>(i) / n;
}

void FadeOut(Buffer& buffer, int samples) {
  const int size = static_cast<int>(buffer.size());
  const int n = std::min(samples, size);
  // Counts back from the end, so the very last sample is 0.
  for (int i = 0; i < n; ++i) buffer[size - 1 - i] *= static_cast<float>(i) / n;
}

void EchoLooped(Buffer& buffer, int delay_samples, float feedback, float wet) {
  const int size = static_cast<int>(buffer.size());
  // A delay must be shorter than the loop, since `earlier` wraps just once.
  if (delay_samples <= 0 || delay_samples >= size) return;
  // The echo line w = x + feedback * w(earlier), solved around the loop; each
  // pass adds one more round of repeats, and a few leave nothing audible.
  auto earlier = [&](int n) {
    return n >= delay_samples ? n - delay_samples : n - delay_samples + size;
  };
  Buffer line = buffer;
  for (int pass = 0; pass < 6; ++pass)
    for (int n = 0; n < size; ++n) line[n] = buffer[n] + feedback * line[earlier(n)];
  // Reads the finished echo line and not `buffer`, which is being changed here.
  for (int n = 0; n < size; ++n) buffer[n] += wet * line[earlier(n)];
}

float LargestStep(const Buffer& buffer) {
  float step = 0;
  for (size_t i = 1; i < buffer.size(); ++i)
    step = std::max(step, std::abs(buffer[i] - buffer[i - 1]));
  return step;
}

float SeamStep(const Buffer& buffer) {
  return buffer.empty() ? 0 : std::abs(buffer.front() - buffer.back());
}

AudioClipPtr MakeClip(std::string name, Buffer samples, int sample_rate) {
  return std::make_shared<AudioClip>(std::move(name), std::move(samples), sample_rate);
}

}  // namespace fp::synth
